// The parameter set file of the editor: "Uložit..." writes what the controls
// show and the program arrays of the table image, "Otevřít..." puts a file
// into the controls, collects page after page into the table image and
// loads the programs. Neither talks to the controller: the operator sends
// the loaded values page by page with "Zápis".
#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include "error_box.h"
#include "exact_values.h"
#include "fixed_text.h"
#include "ini_file.h"
#include "operator_dialogs.h"
#include "param_file.h"
#include "param_keys.h"
#include "param_set.h"
#include "param_values.h"
#include "program_page.h"
#include "ui_unitmenumod.h"
#include "unitmenumod.h"

namespace {

const QString kDefaultFileName = QStringLiteral("VTQ 45-1xxx");
const QString kDefaultExtension = QStringLiteral("INI");

std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Whether the file holds any of the parameter set's twelve sections.
bool HoldsAnySection(const rq30::IniFile& file) {
  for (const rq30::paramset::Key& key : rq30::paramset::Keys()) {
    if (file.HasSection(key.section)) return true;
  }
  return false;
}

}  // namespace

bool Tmenu_mod::FileHoldsPage(const rq30::IniFile& file, int page) const {
  for (const rq30::paramset::Key& key : rq30::paramset::Keys()) {
    if (key.page != page || !key.loadDefault) continue;
    if (key.startTime && variant_ == 2) continue;
    // Firmware 1 keeps one setpoint on page 0; the others keep programs.
    if (page == kComp && (variant_ == 1) != (key.name == "SP")) continue;
    if (page == kComp && key.name == "POCATEK") continue;
    if (!file.HasKey(key.section, key.name)) return false;
  }
  return true;
}

void Tmenu_mod::MarkPageFromFile(int page) {
  rq30::ReadStates& states = image_.states;
  if (page != kComp) {
    rq30::MarkFromFile(states.tables[TransferTable(page)]);
    return;
  }
  if (variant_ == 1) {
    rq30::MarkFromFile(states.tables[0]);
    return;
  }
  rq30::MarkFromFile(states.setpointList);
  for (rq30::TableState& part : states.programSetpoints) rq30::MarkFromFile(part);
  for (rq30::TableState& part : states.programTimes) rq30::MarkFromFile(part);
}

void Tmenu_mod::TellPagesNotInFile() {
  QStringList pages;
  for (int page = 0; page < kPageCount; ++page) {
    if (notFromFile_[page] && PageOffered(page)) pages << ui_->PageControl->tabText(page);
  }
  if (pages.isEmpty()) return;
  rq30::Dialogs().Message(QStringLiteral("Soubor neobsahuje tyto stránky: %1. Zůstaly, jak byly.")
                              .arg(pages.join(QStringLiteral(", "))),
                          QStringLiteral("Dotaz"), rq30::DialogIcon::kWarning,
                          rq30::DialogButtons::kOk);
}

std::string Tmenu_mod::SavedValue(const rq30::paramset::Key& key) const {
  if (rq30::paramset::SavedFromImage(key, variant_))
    return rq30::paramset::ImageText(image_, key, rq30::DecimalSeparator());
  return ControlValue(key).toStdString();
}

void Tmenu_mod::tl_ulozitClick() {
  rq30::FileDialogOptions options;
  options.filter = QStringLiteral("Parametry regulátoru[*.ini]|*.ini");
  options.defaultExtension = kDefaultExtension;
  options.fileName = kDefaultFileName;
  options.confirmOverwrite = true;
  const QString path = rq30::Dialogs().SaveFile(options);
  if (path.isEmpty()) return;
  // Nothing is collected first: a page keeps what the operator typed. A
  // page not shown since the load shows the table image first, so the
  // file is a backup of the controller and not of the loader's presets.
  FillPagesNotShown();
  // A backup holds only what was read from the controller now connected:
  // presets, zeros and values of an earlier controller are left out, and
  // the operator is told which sections of the set they are.
  const int layout = variant_ ? variant_ : 3;
  const rq30::paramset::SetPlan plan = rq30::paramset::PlanFor(layout, true);
  QStringList unread;
  for (const rq30::paramset::Key& key : rq30::paramset::Keys()) {
    if (!rq30::paramset::InPlan(plan, key) ||
        rq30::paramset::ReadFromConnected(image_, key, layout))
      continue;
    const QString section = QString::fromStdString(key.section);
    if (!unread.contains(section)) unread << section;
  }
  if (!unread.isEmpty()) {
    const rq30::DialogAnswer answer = rq30::Dialogs().Message(
        QStringLiteral("Tyto části sady nebyly přečteny z připojeného regulátoru: %1.\n"
                       "Uložit soubor bez nich?")
            .arg(unread.join(QStringLiteral(", "))),
        QStringLiteral("Dotaz"), rq30::DialogIcon::kWarning, rq30::DialogButtons::kYesNo);
    if (answer != rq30::DialogAnswer::kYes) return;
  }
  // The firmware is named only when it was read from this controller.
  const int variant = rq30::FromConnected(image_, image_.states.firmware) ? variant_ : 0;
  rq30::Guarded([&] {
    rq30::paramset::SaveParameterSet(
        LocalPath(path), [this](const rq30::paramset::Key& key) { return SavedValue(key); },
        variant, image_,
        [this, layout](const rq30::paramset::Key& key) {
          return rq30::paramset::ReadFromConnected(image_, key, layout);
        });
  });
}

void Tmenu_mod::tl_otevritClick() {
  rq30::FileDialogOptions options;
  options.filter = QStringLiteral("Parametry regulátoru [*.ini]|*.ini");
  options.defaultExtension = kDefaultExtension;
  options.fileName = kDefaultFileName;
  const QString path = rq30::Dialogs().OpenFile(options);
  if (path.isEmpty()) return;
  const rq30::IniFile file(LocalPath(path));
  if (!HoldsAnySection(file)) {
    // Empty, binary, UTF-16 or any other text: taking its defaults would
    // reset every page and zero all programs, ready for the next "Zápis".
    rq30::Dialogs().Message(
        QStringLiteral("Soubor %1 neobsahuje parametry regulátoru, nic nebylo načteno.").arg(path),
        QStringLiteral("CHYBA"), rq30::DialogIcon::kWarning, rq30::DialogButtons::kOk);
    return;
  }
  const char separator = rq30::DecimalSeparator();
  // Exact values only from a whole own section; a cut one gives none.
  const bool exact = rq30::paramset::OwnSectionProblem(file).empty();
  for (bool& missing : notFromFile_) missing = false;

  // Pages 1..11: a page whose keys the file holds, all of them, goes into
  // its controls, then the page's collect checks the texts (a rejected one
  // becomes "0") and takes it into the image. A rejected page does not
  // stop the load. A page the file lacks keys of (a file cut off, a
  // partial backup) keeps what it showed: defaults in its place would be
  // written to the controller by the next "Zápis".
  for (int page = 1; page <= rq30::paramset::kGoPage; ++page) {
    if (!FileHoldsPage(file, page)) {
      notFromFile_[page] = true;
      continue;
    }
    for (const rq30::paramset::Key& key : rq30::paramset::Keys()) {
      if (key.page != page) continue;
      const std::string value = rq30::paramset::FileValue(file, key);
      if (key.form == rq30::paramset::Form::kList) {
        SetControlValue(key, QString::number(rq30::paramset::LoadedPosition(key, value, variant_)));
      } else if (key.slot == rq30::paramset::Slot::kFloat) {
        // A file from a computer with the other decimal separator loads the
        // same numbers; the field shows them with this one's.
        SetControlValue(key,
                        QString::fromStdString(rq30::paramset::LocaleFloatText(value, separator)));
      } else {
        SetControlValue(key, QString::fromStdString(value));
      }
    }
    // The exact values where the file's texts still stand for them; the
    // collect then keeps them, as it keeps every field whose text shows
    // the image's value, and checks only what a person changed.
    if (exact) {
      rq30::paramset::TakeExactValues(file, variant_, image_, [&](const rq30::paramset::Key& key) {
        return key.page == page && !(key.startTime && variant_ == 2);
      });
    }
    CollectPage(page);
    MarkPageFromFile(page);
  }

  if (!FileHoldsPage(file, kComp)) {
    notFromFile_[kComp] = true;
    TellPagesNotInFile();
    return;
  }
  // COMP: the program selection stays the one page 0 shows (the file's
  // PROG and C_PR are not read), so the controller's selection holds.
  Ui::Tmenu_mod& u = *ui_;
  image_.programSelection.type = static_cast<uint8_t>(u.cb_prog_typ->currentIndex());
  const int number = u.cb_prog_cis->currentIndex();
  image_.programSelection.number =
      static_cast<uint8_t>(number >= 0 && number < rq30::kPrograms ? number : 0);
  program_->SelectSegment(0);
  u.ed_cas->setText(QStringLiteral("0"));
  std::optional<std::string> start;
  const rq30::paramset::Key* bad =
      rq30::paramset::LoadCompValues(file, image_, separator, &start);
  if (start) u.ed_pocatek->setText(QString::fromStdString(rq30::paramset::LocaleFloatText(*start, separator)));
  if (bad) {
    // What came before the bad value stays loaded; page 0 is not refilled.
    rq30::Dialogs().Message(
        QStringLiteral("Chybná hodnota klíče %1 v souboru").arg(QString::fromStdString(bad->name)),
        QStringLiteral("CHYBA"), rq30::DialogIcon::kWarning, rq30::DialogButtons::kOk);
    return;
  }
  if (exact) {
    rq30::paramset::TakeExactValues(file, variant_, image_, [](const rq30::paramset::Key& key) {
      return key.page == rq30::paramset::kCompPage && key.name != "PROG" && key.name != "C_PR";
    });
  }
  MarkPageFromFile(kComp);
  // A ramp's start value comes from the setpoint list just loaded, not from
  // the POCATEK text.
  FillPage(kComp);
  TellPagesNotInFile();
  // Every page now shows the file: a save keeps it.
  for (bool& filled : filled_) filled = true;
}
