// The parameter editor's pages against the simulated controller: what the
// operator types travels as the page's table and comes back on a read, and
// the page checks, variants and button actions behave as the operator needs.
#include <QApplication>
#include <QLocale>
#include <QProgressBar>
#include <QTabBar>
#include <QtTest>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "field_check.h"
#include "param_keys.h"
#include "param_values.h"
#include "table_layout.h"

using rq30::DialogAnswer;
using rq30::DialogButtons;
using rq30::DialogIcon;
using rq30::TableImage;
using rq30::testing::EditorFixture;
using Firmware = rq30::sim::Firmware;

namespace {

// Warning text a decimal field shows when its input is rejected; rejectedFieldsKeepThePage
// compares it character for character.
const QString kNotDecimal = QStringLiteral("Je nutné zadávat pouze čísla nebo desetinnou čárku");
// Warning text for a field that takes only a whole number, compared the same way.
const QString kNotWhole = QStringLiteral("Je nutné zadávat pouze čísla");
// Telegram function and command codes of a table write and an EEPROM store.
constexpr int kWriteFc = 0x63;
// Checked against the command of the one request a "Zápis" sends.
constexpr int kWriteCommand = 2;
// Checked against the command of the one request "tl_eeprom" sends.
constexpr int kStoreCommand = 6;

// One page filled in by the operator, and the data bytes its table must
// carry (big-endian; floats as IEEE-754 single precision).
struct PageCase {
  // Row name given to QTest::newRow, so a failure names the page case.
  const char* name;
  // Selects the simulated firmware the fixture starts with; GO v3 and GO v2 differ only in this
  // and their data.
  Firmware firmware;
  int page;
  // Differs from table only in GO v3 (14 against 19), so a case can check the page maps to another
  // table on the wire.
  int wireTable;  // the table number in the telegram
  int table;      // the table as the program knows it
  // Control name and the text typed into it, with a decimal comma as the Czech locale of
  // initTestCase expects.
  std::vector<std::pair<const char*, const char*>> texts;
  // List name and the index picked in it with f.Pick.
  std::vector<std::pair<const char*, int>> picks;
  // Expected data bytes as hex text; the spaces only group fields and are dropped by Hex.
  const char* hex;
};

// A function-local static is built once on first use, so the _data slot and the test see the same
// vector and the same index for each row.
const std::vector<PageCase>& PageCases() {
  static const std::vector<PageCase> cases = {
      {"COMP v1", Firmware::V1, Tmenu_mod::kComp, 0, 0, {{"ed_comp", "123,50"}}, {}, "42f70000"},
      {"ALARM 1",
       Firmware::V3,
       Tmenu_mod::kAlarm1,
       1,
       1,
       {{"ed_splo1", "12,50"}, {"ed_sphi1", "-3,25"}, {"ed_hyst1", "0,75"}},
       {{"cb_rala1", 3}, {"cb_re1", 0}},
       "41480000 c0500000 3f400000 03 00"},
      {"ALARM 2",
       Firmware::V3,
       Tmenu_mod::kAlarm2,
       2,
       2,
       {{"ed_splo2", "1,50"}, {"ed_sphi2", "250,00"}, {"ed_hyst2", "2,00"}},
       {{"cb_rala2", 1}, {"cb_re2", 0}},
       "3fc00000 437a0000 40000000 01 00"},
      {"PID",
       Firmware::V3,
       Tmenu_mod::kPid,
       4,
       4,
       {{"ed_pb", "25,50"}, {"ed_ti", "300,00"}, {"ed_td", "0,25"}},
       {{"cb_tune", 1}},
       "41cc0000 43960000 3e800000 01"},
      {"REGO",
       Firmware::V3,
       Tmenu_mod::kRego,
       5,
       5,
       {{"ed_dser", "120"}, {"ed_dead", "5"}, {"ed_ps", "7"}, {"ed_per", "300"}},
       {{"cb_type", 3}, {"cb_f2", 16}, {"cb_tpid", 43}},
       "03 0078 0005 0010 002c 0007 012c"},
      {"ONOFF",
       Firmware::V3,
       Tmenu_mod::kOnOff,
       6,
       6,
       {{"ed_phea", "-2,00"}, {"ed_pcoo", "3,50"}, {"ed_hhea", "0,50"}, {"ed_hcoo", "1,25"}},
       {{"cb_at", 10}, {"cb_onof_re1", 1}, {"cb_onof_re2", 0}},
       "c0000000 40600000 3f000000 3fa00000 000a 01 00"},
      {"SENS",
       Firmware::V3,
       Tmenu_mod::kSens,
       3,
       3,
       {{"ed_strs", "-50,00"}, {"ed_ends", "850,00"}, {"ed_offs", "1,50"}},
       {{"cb_sens", 10}, {"cb_dp", 2}, {"cb_komp", 4}},
       "0a 02 c2480000 44548000 3fc00000 04"},
      {"DACO",
       Firmware::V3,
       Tmenu_mod::kDaco,
       7,
       7,
       {{"ed_astr", "10,00"}, {"ed_aend", "90,00"}},
       {{"cb_ain", 1}, {"cb_aout", 3}},
       "01 03 41200000 42b40000"},
      {"ERRO",
       Firmware::V3,
       Tmenu_mod::kErro,
       8,
       8,
       {},
       {{"cb_erro12", 2}, {"cb_erro3", 1}, {"cb_erro4", 2}, {"cb_yout", 2}},
       "02 01 02 02"},
      {"OST_",
       Firmware::V3,
       Tmenu_mod::kOstat,
       9,
       9,
       {{"ed_oplo", "5,00"}, {"ed_ophi", "95,00"}, {"ed_pass", "1234"}},
       {{"cb_filtr", 32}, {"cb_loc", 1}},
       "40a00000 42be0000 0020 04d2 01 00"},
      {"ADD",
       Firmware::V3,
       Tmenu_mod::kAdd,
       10,
       10,
       {{"ed_adresa", "0"}, {"ed_zaznam", "1234"}},
       {},
       "00 04d2"},
      {"GO v3",
       Firmware::V3,
       Tmenu_mod::kGo,
       14,
       19,
       {{"ed_godate", "15"}, {"ed_gohour", "6"}, {"ed_gomin", "30"}},
       {{"cb_go", 1}, {"cb_pend", 2}, {"cb_hold", 1}, {"cb_puc", 4}},
       "01 01 02 04 0f 06 1e"},
      {"GO v2",
       Firmware::V2,
       Tmenu_mod::kGo,
       14,
       14,
       {},
       {{"cb_go", 1}, {"cb_pend", 1}, {"cb_hold", 0}, {"cb_puc", 2}},
       "01 00 01 02"},
      {"TIME",
       Firmware::V3,
       Tmenu_mod::kTime,
       15,
       15,
       {{"ed_year", "99"},
        {"ed_month", "12"},
        {"ed_mday", "31"},
        {"ed_hour", "23"},
        {"ed_min", "59"},
        {"ed_sec", "45"}},
       {{"cb_wday", 6}},
       "2d 3b 17 07 1f 0c 63"},
  };
  // Returned by reference; the PageCase references taken in the test stay valid for the whole run.
  return cases;
}

// Strips the spaces before QByteArray::fromHex, so "03 00" becomes the two bytes 0x03 and 0x00.
QByteArray Hex(const char* text) {
  return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Encodes the given table from the simulated controller's current memory into a 64-byte buffer and
// keeps only the n bytes EncodeTable reports, so it compares with a case's hex directly.
QByteArray ControllerTable(EditorFixture& f, int table) {
  const TableImage image = f.Controller();
  uint8_t bytes[64] = {};
  const int n = rq30::EncodeTable(table, image, bytes, sizeof bytes);
  return QByteArray(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

class MenuPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // The Czech default locale makes the texts typed and compared throughout use a decimal comma, as
  // in "123,50".
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia)); }

  // "Zápis" of one changed field sends every other field of its table as
  // the controller holds it, bit for bit: values a text shows rounded (a
  // NaN, 21.504, a subnormal), list values outside their lists, whole
  // numbers beyond what a field shows. Only the field the operator changed
  // differs in the controller's whole memory afterwards.
  void writeOfOneFieldKeepsEveryOtherBit_data() {
    // Each row gives a page and the one field typed on it; every other field of that page's table
    // is filled with awkward values.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::newRow("ALARM 1") << int(Tmenu_mod::kAlarm1) << "ed_hyst1";
    QTest::newRow("ALARM 2") << int(Tmenu_mod::kAlarm2) << "ed_splo2";
    QTest::newRow("PID") << int(Tmenu_mod::kPid) << "ed_ti";
    QTest::newRow("REGO") << int(Tmenu_mod::kRego) << "ed_dead";
    QTest::newRow("ONOFF") << int(Tmenu_mod::kOnOff) << "ed_pcoo";
    QTest::newRow("SENS") << int(Tmenu_mod::kSens) << "ed_offs";
    QTest::newRow("DACO") << int(Tmenu_mod::kDaco) << "ed_aend";
    QTest::newRow("OST_") << int(Tmenu_mod::kOstat) << "ed_ophi";
    QTest::newRow("GO") << int(Tmenu_mod::kGo) << "ed_gomin";
  }
  // The whole TableImage is compared with memcmp, so any byte the write rounds or clips anywhere
  // fails the test.
  void writeOfOneFieldKeepsEveryOtherBit() {
    QFETCH(int, page);
    QFETCH(QString, field);
    EditorFixture f(Firmware::V3);
    // Cycled by n % 6: a NaN, a value that shows rounded, negative zero, the smallest subnormal, a
    // large value and a repeating fraction.
    const float floats[] = {std::numeric_limits<float>::quiet_NaN(),  21.504f, -0.0f,
                            std::numeric_limits<float>::denorm_min(), 1.0e7f,  -3.333333f};
    // Counts the page's keys as they are met; the first key of the page gets n = 1.
    int n = 0;
    const rq30::paramset::Key* changed = nullptr;
    f.ChangeController([&](TableImage& m) {
      // Only keys of the tested page are filled; the controller's other tables keep the fixture's
      // values.
      for (const auto& key : rq30::paramset::Keys()) {
        if (key.page != page) continue;
        if (key.control == field.toStdString()) changed = &key;
        // The key's offset is a byte offset into the raw TableImage, so each slot is written with
        // memcpy at that position.
        auto* slot = reinterpret_cast<unsigned char*>(&m) + key.offset;
        ++n;
        if (key.slot == rq30::paramset::Slot::kFloat) {
          // Example: the first float key gets floats[1 % 6], which is 21.504f.
          std::memcpy(slot, &floats[n % 6], sizeof(float));
        } else if (key.slot == rq30::paramset::Slot::kInt32) {
          // Odd n gives 65535 and even n gives 40000 + n, so n = 2 writes 40002.
          const int32_t value = n % 2 ? 65535 : 40000 + n;  // beyond a signed 16-bit field
          std::memcpy(slot, &value, sizeof value);
        } else if (key.slot == rq30::paramset::Slot::kByte) {
          *slot = static_cast<unsigned char>(n % 2 ? 250 : 200 + n);  // outside every list
        }
      }
    });
    // Fails the row if its field is not among the page's keys, which would leave changed null
    // below.
    QVERIFY(changed);
    f.Open();
    f.GoTo(page);
    const TableImage before = f.Controller();
    // Only this field is changed; every other control keeps what the fill showed.
    f.Type(field.toUtf8().constData(), QStringLiteral("7"));
    f.Click("tl_zapis");
    QVERIFY(f.dialogs.Messages().empty());
    // Exactly one telegram: the write of this page's table.
    QCOMPARE(f.line.Requests().size(), std::size_t{1});
    TableImage expected = before;
    // The expected memory is before with "7" stored through the same key, using StoreValue with a
    // comma separator.
    QVERIFY(rq30::paramset::StoreValue(expected, *changed, "7", ','));
    const TableImage after = f.Controller();
    // The write must change something, and then match expected byte for byte.
    QVERIFY(std::memcmp(&after, &before, sizeof after) != 0);
    QVERIFY(std::memcmp(&after, &expected, sizeof after) == 0);
  }

  // The same on the program page: one cell changed, every other setpoint
  // and time of the program as the controller holds it.
  void writeOfOneProgramCellKeepsTheOthers() {
    // The controller holds program 4 with setpoints that show rounded in the grid and times up to
    // 65535.
    EditorFixture f(Firmware::V3);
    f.ChangeController([](TableImage& m) {
      m.programSelection = {1, 4};  // RAMP, program 4
      for (int s = 0; s < rq30::kSegments; ++s) {
        // Example: segment 0 gets 100 / 3, which is 33.333332f as a float.
        m.programSetpoints[4][s] = 100.0f / (s + 3);  // 33.333332, 25, 20, 16.666666 ...
        m.programTimes[4][s] = 65535 - s;
      }
      // A value in another table, checked only through the whole-memory comparison.
      m.setpointList[4] = 0.125f;
    });
    f.Open();
    // The program grid is on the kComp page in variant 3.
    f.GoTo(Tmenu_mod::kComp);
    const TableImage before = f.Controller();
    // Row 3 of the grid maps to programSetpoints[4][2] here, as expected shows.
    f.Grid()->item(3, 1)->setText(QStringLiteral("42"));
    f.Click("tl_zapis");
    QVERIFY(f.dialogs.Messages().empty());
    TableImage expected = before;
    expected.programSetpoints[4][2] = 42.0f;
    const TableImage after = f.Controller();
    // Any other setpoint or time rewritten from its rounded text would fail this comparison.
    QVERIFY(std::memcmp(&after, &expected, sizeof after) == 0);
  }

  // One row per PageCase; the row carries only the index into PageCases().
  void writeThenReadGivesBackThePage_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < PageCases().size(); ++i)
      QTest::newRow(PageCases()[i].name) << static_cast<int>(i);
  }
  void writeThenReadGivesBackThePage() {
    QFETCH(int, index);
    const PageCase& c = PageCases()[index];
    EditorFixture f(c.firmware);
    f.GoTo(c.page);
    // GoTo must actually land on the page, so the firmware has to offer it.
    QCOMPARE(f.editor.ActivePage(), c.page);
    for (const auto& [name, text] : c.texts) f.Type(name, QString::fromUtf8(text));
    for (const auto& [name, position] : c.picks) f.Pick(name, position);

    f.Click("tl_zapis");
    // Any dialog here means a valid value was rejected or the write failed.
    QVERIFY2(f.dialogs.Messages().empty(), "a write of good values told the operator something");
    const QByteArray expected = Hex(c.hex);
    auto requests = f.line.Requests();
    QCOMPARE(requests.size(), std::size_t{1});
    // The function code is compared as an int so a mismatch prints as a number.
    QCOMPARE(int(requests[0].function), kWriteFc);
    QCOMPARE(requests[0].command, kWriteCommand);
    QCOMPARE(requests[0].table, c.wireTable);
    // The telegram's length is the number of data bytes in the case's hex.
    QCOMPARE(requests[0].length, expected.size());
    // Compared as spaced hex so a failure shows which byte differs.
    QCOMPARE(f.SentData(expected.size()).toHex(' '), expected.toHex(' '));
    // The controller is read back under the program's table number, c.table, not the wire number.
    QCOMPARE(ControllerTable(f, c.table).toHex(' '), expected.toHex(' '));
    // The progress bar must be hidden again once the write ends.
    QVERIFY(f.Find<QProgressBar>("bar_load")->isHidden());

    // The program forgets, the controller remembers: a read brings it back.
    rq30::ClearImage(f.line.image);
    // Garbage texts and list position 0 make sure the read fills every control instead of leaving
    // them as they were.
    for (const auto& [name, text] : c.texts) f.Type(name, QStringLiteral("x"));
    // setCurrentIndex does not emit activated, so the alarm colour handlers are not run here.
    for (const auto& [name, position] : c.picks) f.List(name)->setCurrentIndex(0);
    // Drops the write's request so the next count covers only the read.
    f.line.ClearRequests();
    f.Click("tl_cteni");
    QVERIFY(f.dialogs.Messages().empty());
    requests = f.line.Requests();
    QCOMPARE(requests.size(), std::size_t{1});
    // The read uses the same wire table and length as the write.
    QCOMPARE(requests[0].table, c.wireTable);
    QCOMPARE(requests[0].length, expected.size());
    for (const auto& [name, text] : c.texts)
      QCOMPARE(f.Edit(name)->text(), QString::fromUtf8(text));
    for (const auto& [name, position] : c.picks) QCOMPARE(f.List(name)->currentIndex(), position);
  }

  // Every bad field is reported, in the order the page lists them, and the
  // operator stays on the page; a write then sends nothing.
  void rejectedFieldsKeepThePage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    // Two decimal fields of ALARM 1, each given bad text.
    QTest::newRow("decimal") << int(Tmenu_mod::kAlarm1) << "ed_splo1"
                             << "ed_hyst1" << kNotDecimal;
    // Two whole-number fields of REGO, checked with the other message.
    QTest::newRow("whole") << int(Tmenu_mod::kRego) << "ed_dser"
                           << "ed_per" << kNotWhole;
  }
  void rejectedFieldsKeepThePage() {
    QFETCH(int, page);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    EditorFixture f;
    f.GoTo(page);
    // The second field, later on the page, is typed first, so the check order does not depend on
    // typing order.
    f.Type(qPrintable(second), QStringLiteral("1,2,3"));
    f.Type(qPrintable(first), QStringLiteral("abc"));

    // Leaving the page runs the check; with bad fields the editor stays on the page.
    f.GoTo(Tmenu_mod::kDaco);
    QCOMPARE(f.editor.ActivePage(), page);
    const auto messages = f.dialogs.Messages();
    // One warning for each bad field, none for the good ones.
    QCOMPARE(messages.size(), std::size_t{2});
    for (const auto& m : messages) {
      QCOMPARE(m.text, message);
      QCOMPARE(m.caption, QStringLiteral("CHYBA"));
      QCOMPARE(m.icon, DialogIcon::kWarning);
    }
    // Each rejected field is reset to "0", so the page can be left once the check runs again.
    QCOMPARE(f.Edit(qPrintable(first))->text(), QStringLiteral("0"));
    QCOMPARE(f.Edit(qPrintable(second))->text(), QStringLiteral("0"));

    // Now both read "0" and pass; put one bad text back and write.
    f.dialogs.ClearCalls();
    // An empty text also fails the check.
    f.Type(qPrintable(first), QString());
    f.Click("tl_zapis");
    QCOMPARE(f.dialogs.Messages().size(), std::size_t{1});
    QCOMPARE(f.dialogs.Messages()[0].text, message);
    // A rejected page sends nothing to the line.
    QVERIFY(f.line.Requests().empty());
  }

  // The controller's tpid 44 shows as the list's "10,0", and list position 0 is stored as 1: the
  // stored value is the position plus one.
  void tpidIsPositionPlusOne() {
    EditorFixture f;
    f.ChangeController([](TableImage& m) { m.control.tpid = 44; });
    f.GoTo(Tmenu_mod::kRego);
    f.Click("tl_cteni");
    QCOMPARE(f.List("cb_tpid")->currentText(), QStringLiteral("10,0"));
    f.Pick("cb_tpid", 0);
    // Leaving the page collects it into the program's image without a write, so the program's
    // image is checked, not the controller.
    f.GoTo(Tmenu_mod::kOnOff);
    QCOMPARE(f.line.image.control.tpid, 1);
    // No "5,0" in the controller's steps, and two blank entries at the end.
    QCOMPARE(f.List("cb_tpid")->count(), 46);
    QCOMPARE(f.List("cb_tpid")->itemText(24), QStringLiteral("5,2"));
    QCOMPARE(f.List("cb_tpid")->itemText(45), QString());
  }

  // The weekday is likewise stored as list position plus one: 1 shows "Pondělí".
  void weekdayIsPositionPlusOne() {
    EditorFixture f;
    f.ChangeController([](TableImage& m) { m.clock.wday = 1; });
    f.GoTo(Tmenu_mod::kTime);
    f.Click("tl_cteni");
    QCOMPARE(f.List("cb_wday")->currentText(), QStringLiteral("Pondělí"));
    // Found by text rather than position, so the check does not rest on the list's order.
    f.Pick("cb_wday", f.List("cb_wday")->findText(QStringLiteral("Neděle")));
    f.Click("tl_zapis");
    // The written value is 7, the controller's memory as read back after "Zápis".
    QCOMPARE(f.Controller().clock.wday, 7);
  }

  // What the firmware allows: the GO table's size, the PCUT entries and
  // the pages and fields shown.
  void firmwareVariants_data() {
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("goLength");
    QTest::addColumn<int>("pcutEntries");
    QTest::addColumn<bool>("goTab");
    QTest::addColumn<bool>("timeTab");
    QTest::addColumn<bool>("startTime");
    // Variant 1 has no GO page, so goLength 0 is never checked for it.
    QTest::newRow("v1") << int(Firmware::V1) << 1 << 0 << 3 << false << false << false;
    QTest::newRow("v2") << int(Firmware::V2) << 2 << 4 << 3 << true << false << false;
    QTest::newRow("v3") << int(Firmware::V3) << 3 << 7 << 5 << true << true << true;
    // Variant 0 shows the pages and the start time like variant 3 but exchanges the 4-byte GO
    // table.
    QTest::newRow("unidentified") << int(Firmware::Unknown) << 0 << 4 << 5 << true << true << true;
  }
  void firmwareVariants() {
    QFETCH(int, firmware);
    QFETCH(int, variant);
    QFETCH(int, goLength);
    QFETCH(int, pcutEntries);
    QFETCH(bool, goTab);
    QFETCH(bool, timeTab);
    QFETCH(bool, startTime);
    // The fixture takes the firmware and the variant the editor lays out for.
    EditorFixture f(static_cast<Firmware>(firmware), variant);
    QCOMPARE(f.Tabs()->isTabVisible(Tmenu_mod::kGo), goTab);
    QCOMPARE(f.Tabs()->isTabVisible(Tmenu_mod::kTime), timeTab);
    QCOMPARE(f.List("cb_puc")->count(), pcutEntries);
    // !isHidden rather than isVisible, since the dialog may not be shown.
    QCOMPARE(!f.Edit("ed_godate")->isHidden(), startTime);
    QCOMPARE(!f.Edit("ed_gomin")->isHidden(), startTime);
    // Without a GO page the write and the read below would have nothing to send.
    if (!goTab) return;

    f.GoTo(Tmenu_mod::kGo);
    f.Type("ed_godate", QStringLiteral("3"));
    f.Click("tl_zapis");
    // The write and the read must both use table 14 with the variant's length.
    f.Click("tl_cteni");
    const auto requests = f.line.Requests();
    QCOMPARE(requests.size(), std::size_t{2});
    for (const auto& r : requests) {
      QCOMPARE(r.table, 14);
      QCOMPARE(r.length, goLength);
    }
    // Unidentified firmware keeps the start day in the program only.
    QCOMPARE(f.line.image.programStartTime.date, variant == 2 ? 1 : 3);
  }

  // A page the firmware lacks is out of reach: Ctrl+Tab and Ctrl+Shift+Tab
  // walk past it, and even made active by the program its read and write
  // send nothing. Neither the program start nor the clock is exchanged.
  void pagesTheFirmwareLacksAreOutOfReach_data() {
    QTest::addColumn<int>("firmware");
    QTest::newRow("v1") << int(Firmware::V1);
    QTest::newRow("v2") << int(Firmware::V2);
  }
  void pagesTheFirmwareLacksAreOutOfReach() {
    QFETCH(int, firmware);
    EditorFixture f(static_cast<Firmware>(firmware));
    const TableImage before = f.Controller();
    // Variant 2 offers the GO page; variant 1 offers neither it nor the clock.
    const bool go = firmware != int(Firmware::V1);
    QTabBar* bar = f.Tabs()->tabBar();
    QCOMPARE(f.Tabs()->isTabEnabled(Tmenu_mod::kTime), false);
    QCOMPARE(f.Tabs()->isTabEnabled(Tmenu_mod::kGo), go);
    for (const auto modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
      // Twice the page count of steps goes round the tabs twice in each direction.
      for (int i = 0; i < 2 * Tmenu_mod::kPageCount; ++i) {
        // Ctrl+Tab on the tab widget and the Right arrow on the tab bar are both tried at each
        // step.
        QTest::keyClick(f.Tabs(), Qt::Key_Tab, modifiers);
        QTest::keyClick(bar, Qt::Key_Right);
        const int page = f.Tabs()->currentIndex();
        // The failure message names the page index that was reached.
        QVERIFY2(page != Tmenu_mod::kTime && (go || page != Tmenu_mod::kGo),
                 qPrintable(QString::number(page)));
      }
    }
    QVERIFY(f.dialogs.Messages().empty());
    f.line.ClearRequests();
    for (int page : {int(Tmenu_mod::kGo), int(Tmenu_mod::kTime)}) {
      if (go && page == Tmenu_mod::kGo) continue;
      // ShowPage changes the page without running the page change handler, so the lacking page
      // becomes active without a check or fill.
      f.editor.ShowPage(page);
      f.Click("tl_cteni");
      f.Click("tl_zapis");
    }
    // Both read and write return early for a page the firmware does not offer.
    QVERIFY(f.line.Requests().empty());
    QVERIFY(f.dialogs.Messages().empty());
    const TableImage after = f.Controller();
    // The controller's memory is unchanged byte for byte.
    QCOMPARE(std::memcmp(&before, &after, sizeof before), 0);
  }

  // A write the controller refused and carried out on its repeat has been
  // written: no error, and the controller holds exactly the page.
  void refusedThenAcknowledgedWriteIsWritten() {
    EditorFixture f;
    f.GoTo(Tmenu_mod::kPid);
    f.Type("ed_pb", QStringLiteral("42,5"));
    // Expected is the controller's memory with only pb changed, since the other fields show what
    // the controller holds.
    TableImage expected = f.Controller();
    expected.pid.pb = 42.5f;
    f.line.WithModel([](rq30::sim::ControllerModel& m) {
      // One refusal with code 5, then the controller accepts the repeat.
      m.Injected().nakCode = 5;
      m.Injected().nakTimes = 1;
    });
    f.Click("tl_zapis");
    QVERIFY(f.dialogs.Messages().empty());
    const TableImage after = f.Controller();
    QCOMPARE(std::memcmp(&expected, &after, sizeof after), 0);
    // The model saw two write requests: the refused one and the accepted repeat.
    QCOMPARE(f.line.WithModel([](rq30::sim::ControllerModel& m) { return m.WriteRequests(); }), 2);
  }

  void variantOneShowsOnlyTheSetpoint() {
    EditorFixture f(Firmware::V1);
    // isVisibleTo the editor, since the dialog itself may not be shown.
    QVERIFY(f.Edit("ed_comp")->isVisibleTo(&f.editor));
    for (const char* name : {"tab_comp", "cb_prog_typ", "cb_prog_cis", "cb_usek", "tl_add",
                             "ed_cas", "ed_pocatek", "lb_usek", "lb_prog", "lb_c_prog"})
      QVERIFY2(!f.Find<QWidget>(name)->isVisibleTo(&f.editor), name);
    // The setpoint the fixture's controller starts with.
    QCOMPARE(f.Edit("ed_comp")->text(), QStringLiteral("60,00"));
    f.ChangeController([](TableImage& m) { m.sp = 72.25f; });
    f.Click("tl_cteni");
    QCOMPARE(f.Edit("ed_comp")->text(), QStringLiteral("72,25"));
    const auto requests = f.line.Requests();
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].table, 0);
    // Variant 1 reads table 0 with 4 data bytes, the one setpoint float.
    QCOMPARE(requests[0].length, 4);
  }

  void newAddressIsUsedAfterTheWrite() {
    EditorFixture f;
    f.GoTo(Tmenu_mod::kAdd);
    f.Type("ed_adresa", QStringLiteral("17"));
    f.Click("tl_zapis");
    // After a good write of the address table the link follows the new address.
    QCOMPARE(f.line.link.GetDeviceAddress(), 17);
    f.line.ClearRequests();
    f.Click("tl_cteni");
    QVERIFY(f.dialogs.Messages().empty());
    const auto requests = f.line.Requests();
    QCOMPARE(requests.size(), std::size_t{1});
    // The next read is addressed to 17, and the controller answers it.
    QCOMPARE(int(requests[0].address), 17);
    QCOMPARE(f.Edit("ed_adresa")->text(), QStringLiteral("17"));
  }

  void addressKeptWhenTheWriteFailsOrIsRejected() {
    EditorFixture f;
    f.GoTo(Tmenu_mod::kAdd);
    f.Type("ed_adresa", QStringLiteral("17"));
    // A bad recording rate rejects the whole page, so the address is neither sent nor followed.
    f.Type("ed_zaznam", QStringLiteral("fast"));
    f.Click("tl_zapis");
    QCOMPARE(f.line.link.GetDeviceAddress(), 0);
    QVERIFY(f.line.Requests().empty());

    f.dialogs.ClearCalls();
    f.ChangeController([](TableImage&) {});
    // Every write is refused from here with code 0x02.
    f.line.WithModel([](rq30::sim::ControllerModel& m) { m.Injected().nakCode = 0x02; });
    f.Type("ed_zaznam", QStringLiteral("60"));
    f.Click("tl_zapis");
    // A refused write leaves the link at its old address and reports "Chyba při zápisu".
    QCOMPARE(f.line.link.GetDeviceAddress(), 0);
    QCOMPARE(f.dialogs.Messages().size(), std::size_t{1});
    QCOMPARE(f.dialogs.Messages()[0].text, QStringLiteral("Chyba při zápisu"));
  }

  // A controller address is 0..126: anything else (the broadcast address
  // above all) is refused with the range box before anything is sent, and
  // the link keeps its address. The recording rate has no range: 40000 goes
  // out as its low 16 bits.
  void addressPageTakesOnlyControllerAddresses_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("linkAddress");
    // Rows give the typed address, whether a write goes out and the link address afterwards.
    QTest::newRow("0") << "0" << true << 0;
    QTest::newRow("126, the last") << "126" << true << 126;
    QTest::newRow("127, the broadcast") << "127" << false << 0;
    QTest::newRow("255") << "255" << false << 0;
    QTest::newRow("300, past a byte") << "300" << false << 0;
    QTest::newRow("-1") << "-1" << false << 0;
  }
  void addressPageTakesOnlyControllerAddresses() {
    QFETCH(QString, entered);
    QFETCH(bool, sent);
    QFETCH(int, linkAddress);
    EditorFixture f;
    f.GoTo(Tmenu_mod::kAdd);
    const TableImage before = f.Controller();
    f.Type("ed_adresa", entered);
    // 40000 is 0x9c40, so the rate's two bytes are 9c 40.
    f.Type("ed_zaznam", QStringLiteral("40000"));
    f.Click("tl_zapis");
    QCOMPARE(f.line.link.GetDeviceAddress(), linkAddress);
    if (sent) {
      QVERIFY(f.dialogs.Messages().empty());
      // The address byte as two hex digits, so 126 gives "7e 9c 40".
      QCOMPARE(f.SentData(3).toHex(' '),
               QByteArray::number(entered.toInt(), 16).rightJustified(2, '0') + " 9c 40");
      return;
    }
    QVERIFY(f.line.Requests().empty());
    QCOMPARE(f.dialogs.Messages().size(), std::size_t{1});
    // The range box has its own caption, distinct from the field-check warnings.
    QCOMPARE(f.dialogs.Messages()[0].caption, QStringLiteral("EDIT"));
    QCOMPARE(f.dialogs.Messages()[0].text, rq30::RangeMessage(0, 126));
    // The refused text stays in the field for the operator to correct.
    QCOMPARE(f.Edit("ed_adresa")->text(), entered);
    // The program's image keeps its old address, not a clipped or wrapped one.
    QCOMPARE(int(f.line.image.address.address), int(before.address.address));
    // Nor can the page be left with it.
    f.dialogs.ClearCalls();
    // Leaving the page runs the same check and shows the range box again.
    f.GoTo(Tmenu_mod::kAlarm1);
    QCOMPARE(f.dialogs.Messages().size(), std::size_t{1});
  }

  void lowerLimitColourFollowsAlarmMode() {
    EditorFixture f;
    f.GoTo(Tmenu_mod::kAlarm1);
    QLineEdit* lower = f.Edit("ed_splo1");
    // The field's normal base colour, to tell it from the grey.
    const QColor normal = QApplication::palette(lower).color(QPalette::Base);
    const QColor grey(192, 192, 192);
    QVERIFY(normal != grey);
    // Pick emits activated, so the colour handler runs: modes 2 and 3 give the normal colour, 0
    // and 1 give grey.
    f.Pick("cb_rala1", 2);
    QCOMPARE(lower->palette().color(QPalette::Base), normal);
    f.Pick("cb_rala1", 0);
    QCOMPARE(lower->palette().color(QPalette::Base), grey);
    f.Pick("cb_rala1", 3);
    QCOMPARE(lower->palette().color(QPalette::Base), normal);
    f.Pick("cb_rala1", 1);
    QCOMPARE(lower->palette().color(QPalette::Base), grey);

    // Grey is a hint, not a lock: the limit is written in every mode.
    f.Pick("cb_rala1", 0);
    // Typed while grey, and still written.
    f.Type("ed_splo1", QStringLiteral("7,00"));
    f.Click("tl_zapis");
    QCOMPARE(f.Controller().alarm1.splo, 7.0f);
    f.Pick("cb_rala1", 2);
    f.Type("ed_splo1", QStringLiteral("8,00"));
    f.Click("tl_zapis");
    QCOMPARE(f.Controller().alarm1.splo, 8.0f);

    // A fill colours by the stored mode: alarm 2 of the controller is DWI.
    f.GoTo(Tmenu_mod::kAlarm2);
    // The fill, not a pick, sets this colour from the controller's stored alarm 2 mode.
    QCOMPARE(f.Edit("ed_splo2")->palette().color(QPalette::Base), normal);
  }

  void eepromStoresWhatTheControllerHolds() {
    EditorFixture f;
    const float before = f.Controller().alarm1.sphi;
    f.GoTo(Tmenu_mod::kAlarm1);
    f.Type("ed_sphi1", QStringLiteral("555,00"));
    // The typed 555 is never sent; only the store command goes out.
    f.Click("tl_eeprom");
    QVERIFY(f.dialogs.Messages().empty());
    const auto requests = f.line.Requests();
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].command, kStoreCommand);
    // One store counted by the model, and sphi stays what the controller held.
    QCOMPARE(f.line.WithModel([](rq30::sim::ControllerModel& m) { return m.EepromStores(); }), 1);
    QCOMPARE(f.Controller().alarm1.sphi, before);
  }

  void storedValueOutsideItsList() {
    EditorFixture f;
    // 7 is outside the alarm mode list.
    f.ChangeController([](TableImage& m) { m.alarm1.rala = 7; });
    f.GoTo(Tmenu_mod::kAlarm1);
    f.Click("tl_cteni");
    // A value outside the list leaves no selection.
    QCOMPARE(f.List("cb_rala1")->currentIndex(), -1);
    // No mode: the lower limit is greyed like CONS.
    QCOMPARE(f.Edit("ed_splo1")->palette().color(QPalette::Base), QColor(192, 192, 192));
    // The list the operator left alone keeps the controller's value: a
    // page change and "Zápis" send 7 back, never 255 for "no selection".
    f.GoTo(Tmenu_mod::kPid);
    // Leaving the page collects the untouched list as the value it holds, 7.
    QCOMPARE(int(f.line.image.alarm1.rala), 7);
    f.GoTo(Tmenu_mod::kAlarm1);
    f.Click("tl_zapis");
    QCOMPARE(int(f.Controller().alarm1.rala), 7);
  }

  // A failed exchange says so under "Komunikace"; a failed read still shows
  // what the program holds.
  void failedTransfersAreReported_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // Rows give the button and the message its failure must show.
    QTest::newRow("read") << "tl_cteni"
                          << "Chyba při čtení";
    QTest::newRow("write") << "tl_zapis"
                           << "Chyba při zápisu";
    QTest::newRow("eeprom") << "tl_eeprom"
                            << "Chyba při zápisu do EEPROM";
  }
  void failedTransfersAreReported() {
    QFETCH(QString, button);
    QFETCH(QString, message);
    EditorFixture f;
    f.GoTo(Tmenu_mod::kPid);
    // Set in the program's image directly; a failed read must still show it.
    f.line.image.pid.pb = 42.5f;
    f.line.WithModel([](rq30::sim::ControllerModel& m) {
      // 100 dropped replies and a refusal leave every attempt failing.
      m.Injected().dropReplies = 100;
      m.Injected().nakCode = 0x02;
    });
    f.Click(qPrintable(button));
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].text, message);
    QCOMPARE(messages[0].caption, QStringLiteral("Komunikace"));
    QCOMPARE(messages[0].icon, DialogIcon::kError);
    // An error box with only an OK button, under the "Komunikace" caption.
    QCOMPARE(messages[0].buttons, DialogButtons::kOk);
    // After a failed read the page is still filled from the program's image.
    if (button == "tl_cteni") QCOMPARE(f.Edit("ed_pb")->text(), QStringLiteral("42,50"));
    QVERIFY(f.Find<QProgressBar>("bar_load")->isHidden());
  }

  void enterMovesThroughThePage() {
    EditorFixture f;
    f.GoTo(Tmenu_mod::kAlarm1);
    f.Edit("ed_splo1")->setFocus();
    // Enter moves the focus from the lower limit to the upper limit.
    f.Enter("ed_splo1");
    QCOMPARE(f.Focus(), f.Edit("ed_sphi1"));
    // Enter in a field never fires a button.
    QVERIFY(f.line.Requests().empty());
  }

  void oddListEntriesAreKept() {
    EditorFixture f;
    // List texts are kept as they are, a trailing space included.
    QCOMPARE(f.List("cb_at")->itemText(1), QStringLiteral("1 "));
    QCOMPARE(f.List("cb_erro12")->count(), 5);
    // The fifth entry of cb_erro12 is blank text.
    QCOMPARE(f.List("cb_erro12")->itemText(4), QString());
    // An entry with quotation marks inside it is kept as it is.
    QCOMPARE(f.List("cb_sens")->itemText(1), QStringLiteral("termočlánek \"K\""));
  }
};

// QTEST_MAIN creates the QApplication and runs each private slot, with its _data rows.
QTEST_MAIN(MenuPagesTest)
#include "menu_pages_tests.moc"
