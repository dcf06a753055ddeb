#include "unit_hl.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <limits>

#include "colour_value.h"
#include "error_box.h"
#include "fixed_text.h"
#include "locale_texts.h"
#include "demo_data.h"
#include "line_chart.h"
#include "link_worker.h"
#include "worker_calls.h"
#include "load_form.h"
#include "unitmenumod.h"
#include "live_boxes.h"
#include "live_series.h"
#include "operator_dialogs.h"
#include "rotace_3d.h"
#include "rychlostzaznamu.h"
#include "ui_unit_hl.h"
#include "unitport.h"
#include "window_placement.h"

namespace {

constexpr int32_t kYellow = 0x0000FFFF;
constexpr int32_t kDesignLeft = 192;
constexpr int32_t kDesignTop = 107;
constexpr int32_t kDesignWidth = 718;
constexpr int32_t kDesignHeight = 523;

// Stored values the dialogs would never accept read as their defaults, so a
// damaged store cannot make the program rewrite its log every second or
// keep no chart points.
int32_t Within(int32_t value, int32_t low, int32_t high, int32_t fallback) {
  return value >= low && value <= high ? value : fallback;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

std::tm CalendarTime(const QDateTime& t) {
  std::tm c{};
  c.tm_year = t.date().year() - 1900;
  c.tm_mon = t.date().month() - 1;
  c.tm_mday = t.date().day();
  c.tm_wday = t.date().dayOfWeek() % 7;
  c.tm_yday = t.date().dayOfYear() - 1;
  c.tm_hour = t.time().hour();
  c.tm_min = t.time().minute();
  c.tm_sec = t.time().second();
  c.tm_isdst = -1;
  return c;
}

// The texts of the user's regional settings, as the window shows them now.
rq30::RecordTexts WindowTexts() {
  rq30::RecordTexts texts;
  texts.point = rq30::DecimalSeparator();
  texts.time = [](const std::tm& t) {
    return Utf8(rq30::LongTimeText(QTime(t.tm_hour, t.tm_min, t.tm_sec)));
  };
  texts.date = [](const std::tm& t) {
    return Utf8(rq30::ShortDateText(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday)));
  };
  return texts;
}

}  // namespace

Tvtq45::Tvtq45(rq30::TableImage& image, rq30::Link& link, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::Tvtq45>()),
      image_(image),
      link_(link),
      clock_([] { return QDateTime::currentDateTime(); }),
      Chart1(new rq30::LineChart),
      series_(std::make_unique<rq30::LiveSeries>(*Chart1)),
      demo_(std::make_unique<rq30::DemoGenerator>()) {
  ui->setupUi(this);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->SetTitle(QString());
  Chart1->SetIntegralX(true);
  ui->chartArea->layout()->addWidget(Chart1);
  Chart1->installEventFilter(this);  // the legend follows a change of size

  // The value labels of the top row keep the width of their widest normal
  // text, so the controls beside them stay put as the values change.
  ui->lb_yout->setMinimumWidth(ui->lb_yout->fontMetrics().horizontalAdvance(QStringLiteral("-100,0")));
  ui->lb_ts->setMinimumWidth(ui->lb_ts->fontMetrics().horizontalAdvance(QStringLiteral("-200,00")));
  ui->tl_precist->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

  // The link state beside the log path: empty while reads succeed.
  pa_linka = new QLabel(ui->Panel4);
  pa_linka->setObjectName(QStringLiteral("pa_linka"));
  pa_linka->setFrameShape(QFrame::Panel);
  pa_linka->setFrameShadow(QFrame::Sunken);
  pa_linka->setAutoFillBackground(true);
  pa_linka->setToolTip(QStringLiteral("Stav spojení s regulátorem"));
  ui->statusRow->insertWidget(1, pa_linka);
  pa_linka->hide();

  connect(ui->tl_precist, &QPushButton::clicked, this, [this] { rq30::Guarded([&] { tl_precistClick(); }); });
  connect(ui->check_auto, &QCheckBox::clicked, this,
          [this](bool on) { rq30::Guarded([&] { check_autoClick(on); }); });
  connect(ui->check_zapis, &QCheckBox::clicked, this,
          [this](bool on) { rq30::Guarded([&] { check_zapisClick(on); }); });
  connect(ui->check_demo, &QCheckBox::clicked, this,
          [this](bool on) { rq30::Guarded([&] { check_demoClick(on); }); });
  connect(ui->tl_barva_pera, &QPushButton::clicked, this, [this] { rq30::Guarded([&] { tl_barva_peraClick(); }); });

  connect(ui->mn_novy, &QAction::triggered, this, [this] { rq30::Guarded([&] { mn_novyClick(); }); });
  connect(ui->mn_ulozit, &QAction::triggered, this, [this] { rq30::Guarded([&] { Save(); }); });
  connect(ui->mn_ulozitjako, &QAction::triggered, this, [this] { rq30::Guarded([&] { SaveAs(); }); });
  connect(ui->mn_exit, &QAction::triggered, this, [this] { rq30::Guarded([&] { mn_exitClick(); }); });
  connect(ui->mn_port, &QAction::triggered, this, [this] { mn_portClick(); });
  connect(ui->mn_parametry, &QAction::triggered, this, [this] { rq30::Guarded([&] { mn_parametryClick(); }); });
  connect(ui->mn_zaznam, &QAction::triggered, this, [this] { ShowModal(windows_.records); });
  connect(ui->mn_barva, &QAction::triggered, this, [this] { rq30::Guarded([&] { mn_barvaClick(); }); });
  connect(ui->mn_rychlost_zaznamu, &QAction::triggered, this,
          [this] { rq30::Guarded([&] { mn_rychlost_zaznamuClick(); }); });
  connect(ui->mn_about, &QAction::triggered, this, [this] { ShowModal(windows_.about); });
  connect(ui->mn_ident, &QAction::triggered, this, [this] { ShowModal(windows_.ident); });

  Timer1.setInterval(200);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  FormCreate();
  Timer1.start();
}

Tvtq45::~Tvtq45() = default;

void Tvtq45::SetWorker(rq30::LinkWorker* worker) {
  worker_ = worker;
  if (windows_.port) {
    portOpen_ = windows_.port->Port().IsOpen();
    portLine_ = windows_.port->Line();
  }
}

void Tvtq45::FormCreate() {
  settingsStore_ = rq30::OpenSettingsStore();
  // A setting of the wrong type stops the restoring at that key; what was
  // not restored keeps its design value for this run.
  rq30::Guarded([&] { RestoreSettings(); });
  cycle_.ResetCounts();
}

void Tvtq45::RestoreSettings() {
  rq30::SettingsStore& s = *settingsStore_;
  const int left = s.ReadInteger("DESKTOP", "Left", kDesignLeft);
  const int top = s.ReadInteger("DESKTOP", "Top", kDesignTop);
  const int height = s.ReadInteger("DESKTOP", "Height", kDesignHeight);
  const int width = s.ReadInteger("DESKTOP", "Width", kDesignWidth);
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->availableGeometry());
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QRect place = rq30::PlaceOnScreen(QRect(left, top, std::max(width, 1), std::max(height, 1)),
                                          screens, primary ? primary->availableGeometry() : QRect());
  move(place.topLeft());
  resize(place.size());

  rq30::ChartLook look;
  look.penColour = s.ReadInteger("GRAF", "PERO", rq30::kRedColour);
  look.gridColour = s.ReadInteger("GRAF", "MRIZ", rq30::kButtonFaceColour);
  look.backColour = s.ReadInteger("GRAF", "POZADI", rq30::kButtonFaceColour);
  look.view3D = s.ReadInteger("GRAF", "G3D", 1) != 0;
  look.percent3D = Within(s.ReadInteger("GRAF", "R3D", 35), 1, 100, 35);
  look.pointLimit = Within(s.ReadInteger("GRAF", "POCET", 200), 10, 100000, 200);

  const int unit = s.ReadInteger("ZAZNAM", "JEDNOTKY", 1);
  const int rate = Within(s.ReadInteger("ZAZNAM", "LIST", 1), 1, 1000, 1);
  const int saveMinutes = Within(s.ReadInteger("ZAZNAM", "SOUBOR", 15), 1, 60, 15);
  SetRecordingPanels(rate, unit == 1 || unit == 60 ? unit : 1, saveMinutes);

  Paint(ui->pa_barva_pera, look.penColour);
  series_->SetLook(look);
}

void Tvtq45::SetRecordingPanels(int rate, int unit, int saveMinutes) {
  rateTag_ = rate;
  unitTag_ = unit;
  saveTag_ = saveMinutes;
  cycle_.SetPeriods(rate * unit, saveMinutes);
  ui->pa_zaznam->setText(QString::number(rate));
  ui->pa_soubor->setText(QString::number(saveMinutes));
  ui->pa_jednotky->setText(unit == 1 ? QStringLiteral("s") : QStringLiteral("min"));
}

// Any way of closing the window stores the settings; only "&Konec" saves the
// log first.
void Tvtq45::closeEvent(QCloseEvent* event) {
  rq30::Guarded([&] { FormClose(); });
  Timer1.stop();
  QMainWindow::closeEvent(event);
}

bool Tvtq45::eventFilter(QObject* watched, QEvent* event) {
  // More or fewer legend rows fit: list the newest values again.
  if (watched == Chart1 && event->type() == QEvent::Resize) series_->KeepLegendOnNewest();
  return QMainWindow::eventFilter(watched, event);
}

void Tvtq45::FormClose() {
  rq30::SettingsStore& s = *settingsStore_;
  s.WriteInteger("DESKTOP", "Top", y());
  s.WriteInteger("DESKTOP", "Left", x());
  s.WriteInteger("DESKTOP", "Height", height());
  s.WriteInteger("DESKTOP", "Width", width());
  const rq30::ChartLook& look = series_->Look();
  s.WriteInteger("GRAF", "PERO", look.penColour);
  s.WriteInteger("GRAF", "MRIZ", look.gridColour);
  s.WriteInteger("GRAF", "POZADI", look.backColour);
  s.WriteInteger("GRAF", "G3D", look.view3D ? 1 : 0);
  s.WriteInteger("GRAF", "R3D", look.percent3D);
  s.WriteInteger("GRAF", "POCET", look.pointLimit);
  s.WriteInteger("ZAZNAM", "LIST", rateTag_);
  s.WriteInteger("ZAZNAM", "SOUBOR", saveTag_);
  s.WriteInteger("ZAZNAM", "JEDNOTKY", unitTag_);
}

void Tvtq45::Paint(QLabel* panel, int32_t colourValue) {
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, rq30::ColourFromValue(colourValue));
  panel->setPalette(palette);
  panel->setProperty("colourValue", colourValue);
}

// Relay n lights yellow for bit n-1; bits 4..7 are not shown.
void Tvtq45::ShowRelays(uint8_t bits) {
  QLabel* relays[] = {ui->pa_re1, ui->pa_re2, ui->pa_re3, ui->pa_re4};
  for (int n = 0; n < 4; ++n) {
    Paint(relays[n], (bits >> n) & 1 ? kYellow : rq30::kButtonFaceColour);
  }
}

// A box raised here (a log file that cannot be written, a line that cannot
// be reopened) waits until the handler has returned, so the next ticks go
// on reading and logging while it is open.
void Tvtq45::Timer1Timer() {
  const rq30::LiveCycleScope live;
  rq30::Guarded([&] {
    if (!cycle_.NewSecond(clock_().time().second())) return;
    KeepLineAlive();
    rq30::LiveCycle::Modes modes;
    modes.demo = ui->check_demo->isChecked();
    modes.autoRead = ui->check_auto->isChecked();
    modes.writeFile = ui->check_zapis->isChecked();
    const rq30::SecondWork work = cycle_.Work(modes);
    if (work.demo) GenerateDemoSample();
    if (work.sample) TakeSample();
    if (work.save) SaveLog();
  });
}

// A line whose device went away is closed, and reopened under its COM name
// once per working tick until it is back. With a worker the line's half runs
// there, and a check still waiting is not posted again.
void Tvtq45::KeepLineAlive() {
  Tport* port = windows_.port;
  if (port && !worker_) {
    rq30::Guarded([&] { port->KeepLineAlive(); });
  } else if (port && !lineCheckWaiting_) {
    lineCheckWaiting_ = true;
    struct LineState {
      Tport::LineCheck check;
      bool open = false;
      rq30::LineReport line;
    };
    const bool posted = rq30::PostJob<LineState>(
        *worker_, this,
        [port] {
          LineState state;
          state.check = port->CheckLine();
          state.open = port->Port().IsOpen();
          state.line = port->Line();
          return state;
        },
        [this, port](const LineState& state) {
          lineCheckWaiting_ = false;
          portOpen_ = state.open;
          portLine_ = state.line;
          rq30::Guarded([&] { port->ShowLineCheck(state.check); });
          ShowLinkState();
        });
    if (!posted) lineCheckWaiting_ = false;
  }
  ShowLinkState();
}

void Tvtq45::NoteLiveRead(bool ok) {
  cycle_.NoteRead(ok, CalendarTime(clock_()));
  ShowLinkState();
}

namespace {

// The path a COM name was resolved to and the device it leads to now.
QString LineDeviceText(const rq30::LineReport& line) {
  QString text = QString::fromLocal8Bit(line.path.c_str());
  if (line.leadsTo.empty()) return text + QStringLiteral(" nevede na žádné zařízení");
  if (line.leadsTo != line.path)
    text += QStringLiteral(" → ") + QString::fromLocal8Bit(line.leadsTo.c_str());
  return text;
}

}  // namespace

QString Tvtq45::LinkStateText() const {
  const bool open =
      !windows_.port || (worker_ ? portOpen_ : windows_.port->Port().IsOpen());
  if (!open) {
    // Which device the COM name meant, and why it is not open. With a
    // worker, as the worker last saw it: the line is its own.
    const rq30::LineReport& line = worker_ ? portLine_ : windows_.port->Line();
    if (line.path.empty()) return QStringLiteral("port zavřen");
    QString text = QStringLiteral("port zavřen: ") + LineDeviceText(line);
    if (!line.reason.empty())
      text += QStringLiteral(" (") + QString::fromLocal8Bit(line.reason.c_str()) + ')';
    if (!line.group.empty()) {
      text += QStringLiteral(", chybí členství ve skupině ") +
              QString::fromLocal8Bit(line.group.c_str());
    }
    return text;
  }
  return QString::fromStdString(cycle_.LinkStateText(open, WindowTexts()));
}

void Tvtq45::ShowLinkState() {
  const QString text = LinkStateText();
  if (windows_.port) {
    const rq30::LineReport& line = worker_ ? portLine_ : windows_.port->Line();
    pa_linka->setToolTip(QStringLiteral("Stav spojení s regulátorem") +
                         (line.path.empty()
                              ? QString()
                              : QStringLiteral("\n") + QString::fromStdString(line.name) +
                                    QStringLiteral(": ") + LineDeviceText(line)));
  }
  // The panels keep the last values read, dimmed while they are not the
  // controller's present ones.
  ui->Panel1->setEnabled(cycle_.FailedReads() == 0);
  if (text == pa_linka->text()) return;
  pa_linka->setText(text);
  pa_linka->setVisible(!text.isEmpty());
  Paint(pa_linka, text.isEmpty() ? rq30::kButtonFaceColour : kYellow);
}

void Tvtq45::tl_precistClick() { ShowLiveValues(); }

// One read of the live values: at once without a worker, else on it, with
// `then` called here when it has come back. False when a live read is still
// waiting: it is not asked for twice.
bool Tvtq45::ReadLive(std::function<void(const LiveRead&)> then) {
  Tport* port = windows_.port;
  auto read = [this, port] {
    LiveRead r;
    r.ok = link_.ReadTable(11) == 1;
    r.lineLost = !r.ok && port && port->Port().LineLost();
    r.live = image_.live;
    return r;
  };
  if (!worker_) {
    then(read());
    return true;
  }
  return rq30::PostJob<LiveRead>(*worker_, this, read, std::move(then),
                                 rq30::LinkWorker::Kind::kRead, true);
}

void Tvtq45::ShowLiveValues() {
  ReadLive([this, epoch = chartEpoch_](const LiveRead& read) { ShowRead(read, epoch); });
}

// A failed read shows the last values read; the status bar tells. A read
// asked for before the chart was cleared adds no point to the new chart.
void Tvtq45::ShowRead(const LiveRead& read, int chartEpoch) {
  NoteLiveRead(read.ok);
  if (read.lineLost) KeepLineAlive();
  lastLive_ = read.live;
  ShowPanels(lastLive_);
  // No point for a second that did not come: the line breaks there.
  if (chartEpoch == chartEpoch_)
    AddChartPoint(read.ok ? lastLive_.measured : std::numeric_limits<double>::quiet_NaN());
  FlushRecords(read.ok);
}

void Tvtq45::ShowPanels(const rq30::LiveTable& live) {
  const rq30::LiveTexts texts = rq30::TextsOf(live, rq30::DecimalSeparator());
  ui->pa_measure->setText(QString::fromStdString(texts.measured));
  ui->pa_sp->setText(QString::fromStdString(texts.setpoint));
  ui->bar_yout->setValue(std::clamp(live.output, 0, 1000));
  ui->lb_yout->setText(QString::fromStdString(texts.output));
  ui->lb_ts->setText(QString::fromStdString(texts.terminal));
  ShowRelays(live.relays);
  Paint(ui->pa_porucha, live.fault != 0 ? rq30::kRedColour : rq30::kButtonFaceColour);
  ui->pa_porucha->setText(QString::fromStdString(texts.fault));
}

void Tvtq45::RecordSample() {
  if (cycle_.CountRecord()) TakeSample();
}

// One read, its display and its record. The record keeps its second's
// place in the log and takes the values of the next read that comes back:
// its own, or, when a live read was still waiting for the line and this one
// could not be asked for, that one's.
void Tvtq45::TakeSample() {
  pending_.push_back({CalendarTime(clock_()), measurement_});
  ShowLiveValues();
}

// The waiting records with the values last read, flagged "bez odezvy" when
// their read did not come; those of a measurement
// that has since been started afresh are dropped.
void Tvtq45::FlushRecords(bool answered) {
  for (const PendingRecord& r : pending_) {
    if (r.measurement == measurement_)
      log_.Append(rq30::RecordText(lastLive_, WindowTexts(), r.at, answered));
  }
  pending_.clear();
}

void Tvtq45::SaveLogPeriodically() {
  if (cycle_.CountSave()) SaveLog();
}

// Before the operator has chosen a file this is "Záznam Vtq45" in the
// working folder.
void Tvtq45::SaveLog() { WriteLogAsking(logPath_); }

void Tvtq45::StartNewMeasurement() {
  ++measurement_;
  log_.Clear();
  ownFiles_.clear();
  const QDateTime now = clock_();
  log_.AppendHeader(Utf8(rq30::ShortDateText(now.date())), Utf8(rq30::LongTimeText(now.time())));
  ShowLiveValues();
  RecordSample();
  ClearChart();
  cycle_.ResetCounts();
}

void Tvtq45::WriteLog(const std::string& path) {
  log_.WriteTo(path);
  ownFiles_.insert(path);
}

bool Tvtq45::MayReplace(const std::string& path) const {
  return ownFiles_.count(path) != 0 || !QFileInfo::exists(QString::fromStdString(path));
}

// A file that this measurement has not written may be someone's earlier
// log: it is replaced only when the operator agrees. Inside the live cycle
// the question waits until the tick is over, and the write follows the Yes.
void Tvtq45::WriteLogAsking(const std::string& path) {
  if (MayReplace(path)) {
    WriteLog(path);
    return;
  }
  rq30::ShowBox(QStringLiteral("Soubor %1 už existuje a toto měření jej nezapsalo.\n"
                               "Chceš jej nahradit záznamem?")
                    .arg(QString::fromStdString(path)),
                QStringLiteral("Zápis"), rq30::DialogIcon::kQuestion, rq30::DialogButtons::kYesNo,
                [this, path](rq30::DialogAnswer answer) {
                  if (answer != rq30::DialogAnswer::kYes) return;
                  ownFiles_.insert(path);
                  rq30::Guarded([&] { WriteLog(path); });
                },
                this);
}

bool Tvtq45::LogFileChosen() const { return ui->mn_novy->isChecked(); }

void Tvtq45::Save() {
  if (LogFileChosen()) {
    WriteLogAsking(logPath_);
    return;
  }
  rq30::FileDialogOptions options;
  options.title = QStringLiteral("Uložit jako");
  options.filter = QStringLiteral("Textový soubor [*.txt]|*.txt");
  options.defaultExtension = QStringLiteral("TXT");
  options.fileName = QString::fromStdString(logPath_);
  // Always: even the first "Uložit..." must not empty an earlier log
  // without a word.
  options.confirmOverwrite = true;
  const QString chosen = rq30::Dialogs().SaveFile(options);
  if (chosen.isEmpty()) return;
  logPath_ = Utf8(chosen);
  ownFiles_.insert(logPath_);  // the dialog asked before replacing it
  // A failed write leaves the flag and the path panel as they were.
  WriteLog(logPath_);
  ui->pa_path->setText(chosen);
  ui->mn_novy->setChecked(true);
}

void Tvtq45::SaveAs() {
  ui->mn_novy->setChecked(false);
  Save();
}

void Tvtq45::mn_novyClick() {
  // The menu item's check mark is the chosen flag, not a toggle of its own.
  ui->mn_novy->setChecked(!ui->mn_novy->isChecked());
  StartNewMeasurement();
  SaveAs();
}

void Tvtq45::mn_exitClick() {
  Save();  // a failed write stops the exit here: line and window stay open
  if (!worker_) {
    if (windows_.port) windows_.port->Port().ClosePort();
    close();
    return;
  }
  EndLine([this] {
    if (windows_.port) windows_.port->Port().ClosePort();
    close();
  });
}

// The port dialog opens and closes the line itself: the worker keeps off
// the line while it is open.
void Tvtq45::mn_portClick() {
  std::unique_ptr<rq30::LinkWorker::Hold> hold;
  if (worker_) hold = std::make_unique<rq30::LinkWorker::Hold>(*worker_);
  ShowModal(windows_.port);
}

// The end of the program with a worker: nothing further is sent; a read
// ends after the exchange on the wire, a write to the controller runs to its
// end first, and the status bar says so. The window goes on answering
// meanwhile; `then` runs once the line is free.
void Tvtq45::EndLine(std::function<void()> then) {
  Timer1.stop();
  if (worker_->Stop()) {
    pa_linka->setText(QStringLiteral("Dokončuje se zápis do regulátoru, program pak skončí."));
    pa_linka->setVisible(true);
    Paint(pa_linka, kYellow);
  }
  auto* wait = new QTimer(this);
  wait->setInterval(10);
  connect(wait, &QTimer::timeout, this, [this, wait, then = std::move(then)] {
    if (!worker_->WaitIdle(std::chrono::milliseconds(0))) return;
    wait->stop();
    wait->deleteLater();
    FlushRecords(false);  // the seconds whose read never came back
    then();
  });
  wait->start();
}

void Tvtq45::EndSession() {
  if (worker_) {
    // The program's loop ends right after this: the worker is joined
    // then, a write it runs finished first.
    worker_->Stop();
    FlushRecords(false);
  }
  if (LogFileChosen() && ui->check_zapis->isChecked()) {
    // Nobody is left to answer a question: a file this measurement may not
    // replace stays as it is.
    if (MayReplace(logPath_)) rq30::Guarded([&] { WriteLog(logPath_); });
  }
  close();
}

bool Tvtq45::AskToClear() {
  return rq30::Dialogs().Message(QStringLiteral("Chceš vymazat naměřená data?"),
                                 QStringLiteral("Clear"), rq30::DialogIcon::kWarning,
                                 rq30::DialogButtons::kYesNo) == rq30::DialogAnswer::kYes;
}

void Tvtq45::check_autoClick(bool checked) {
  if (!checked) return;
  Timer1.stop();
  rq30::Guarded([&] {
    if (ChartPointCount() >= 1 && AskToClear()) {
      StartNewMeasurement();
      if (LogFileChosen()) SaveAs();
    }
  });
  Timer1.start();
}

void Tvtq45::check_zapisClick(bool checked) {
  if (!checked) return;
  Timer1.stop();
  rq30::Guarded([&] {
    if (AskToClear()) StartNewMeasurement();
    SaveAs();
  });
  Timer1.start();
}

void Tvtq45::check_demoClick(bool checked) {
  Timer1.stop();
  ui->check_zapis->setEnabled(!checked);
  ui->check_auto->setEnabled(!checked);
  if (checked && AskToClear()) ClearChart();
  Timer1.start();
}

void Tvtq45::AddChartPoint(double value) { series_->AddChartPoint(value); }

void Tvtq45::ClearChart() {
  ++chartEpoch_;
  series_->Clear();
}

int Tvtq45::ChartPointCount() const { return Chart1->PointCount(); }

int Tvtq45::SampleNumber() const { return series_->SampleNumber(); }

// Demo data for trying the window without a controller: the same sequence
// every run, no reads, no log records.
void Tvtq45::GenerateDemoSample() {
  const rq30::DemoSample demo = demo_->Next();
  ui->lb_ts->setText(demo.terminalText);
  ui->pa_measure->setText(demo.valueText);
  ui->pa_porucha->setText(demo.faultText);
  ui->pa_sp->setText(demo.setpointText);
  ui->lb_yout->setText(demo.outputText);
  ui->bar_yout->setValue(demo.outputBar);
  ShowRelays(demo.relayBits);
  AddChartPoint(demo.value);
}

void Tvtq45::tl_barva_peraClick() {
  if (series_->ChoosePenColour()) Paint(ui->pa_barva_pera, series_->Look().penColour);
}

void Tvtq45::ShowModal(QDialog* window) {
  if (window) window->exec();
}

void Tvtq45::mn_parametryClick() {
  // The editor opens whatever the load achieved, laid out for the firmware
  // the loader identified (0 when it could not).
  if (windows_.loader) windows_.loader->exec();
  if (windows_.editor) {
    if (windows_.loader) windows_.editor->SetFirmwareVariant(windows_.loader->FirmwareVariant());
    windows_.editor->exec();
  }
}

// The dialog previews on the chart itself; Cancel puts the chart back as it
// was, OK takes its look (the point limit applies from the next point).
void Tvtq45::mn_barvaClick() {
  if (!windows_.chartSettings) return;
  rq30::ChartLook look = series_->Look();
  if (windows_.chartSettings->Edit(look)) series_->SetLook(look);
}

// The dialog works on the status panels' captions and the rate unit; the new
// values apply from the next step, without resetting the counters.
void Tvtq45::mn_rychlost_zaznamuClick() {
  if (!windows_.recordingRate) return;
  QString saveMinutes = ui->pa_soubor->text();
  QString rate = ui->pa_zaznam->text();
  int unit = unitTag_;
  if (!windows_.recordingRate->Edit(saveMinutes, rate, unit)) return;
  SetRecordingPanels(rate.toInt(), unit, saveMinutes.toInt());
}
