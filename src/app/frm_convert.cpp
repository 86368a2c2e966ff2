/*
 * Converts a catalogue of the Windows version. ConvertJetFile reads the Jet file on a worker
 * thread behind a progress window, asks before converting a damaged file, then runs frmConvert
 * over the four tables it read. The dialog lists the folder prefixes of the fourth table with
 * their track counts and lets the user attach a present directory to each. On Convert it asks for
 * a target name, calls ConvertJetCatalogue with those mappings and reports the result; the new
 * path travels back through converted().
 */
#include "app/frm_convert.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <thread>

#include "catalogue/file_commands.h"
#include "catalogue/jet_convert.h"
#include "platform/qt_text.h"

namespace trackwise::app {

namespace {

// Column indexes of lstFolders, in the order of its header labels.
enum Column { kFolder, kTracks, kDirectory };

// Where the new catalogue is proposed: beside the old one, under its name.
std::string ProposedName(const std::string& jetPath) {
  const std::size_t slash = jetPath.rfind('/');
  std::string stem = jetPath.substr(slash == std::string::npos ? 0 : slash + 1);
  // Traced: "/cat/Old.mdb" gives stem "Old" and "/cat/Old (converted).mdb"; "Old" with no slash
  // gives "Old (converted).mdb"; a leading dot is not cut, so ".mdb" gives ".mdb (converted).mdb".
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  return jetPath.substr(0, slash == std::string::npos ? 0 : slash + 1) + stem + " (converted).mdb";
}

}  // namespace

frmConvert::frmConvert(const std::string& jetPath, std::array<catalogue::JetTable, 4> tables,
                       platform::Dialogs& dialogs, QWidget* owner, bool partial)
    : QDialog(owner), jetPath_(jetPath), tables_(std::move(tables)), dialogs_(dialogs), partial_(partial) {
  setObjectName("frmConvert");
  setWindowTitle(" Convert catalogue");
  setModal(true);

  lblFolders = new QLabel(
      "The tracks of this catalogue are in these Windows folders. Choose the directory each is in now; a folder "
      "left without one keeps its Windows path.",
      this);
  lblFolders->setObjectName("lblFolders");
  lblFolders->setWordWrap(true);

  lstFolders = new QTreeWidget(this);
  lstFolders->setObjectName("lstFolders");
  lstFolders->setAccessibleName("Windows folders");
  lstFolders->setColumnCount(3);
  lstFolders->setHeaderLabels({"Windows folder", "Tracks", "Directory now"});
  lstFolders->setRootIsDecorated(false);
  lstFolders->header()->setSectionResizeMode(kDirectory, QHeaderView::Stretch);
  // One row per prefix with its track count; the directory column starts empty, which means the
  // folder keeps its Windows path.
  for (const auto& [prefix, count] : catalogue::DirectoryPrefixes(tables_[3])) {
    auto* item = new QTreeWidgetItem(lstFolders, {Q(prefix), QString::number(count), QString()});
    item->setTextAlignment(kTracks, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The first row is made current so that Choose works before any click.
  if (lstFolders->topLevelItemCount() > 0) lstFolders->setCurrentItem(lstFolders->topLevelItem(0));
  connect(lstFolders, &QTreeWidget::itemDoubleClicked, this, &frmConvert::cmdChoose_Click);

  cmdChoose = new QPushButton("&Choose directory...", this);
  cmdChoose->setObjectName("cmdChoose");
  cmdChoose->setEnabled(lstFolders->topLevelItemCount() > 0);
  connect(cmdChoose, &QPushButton::clicked, this, &frmConvert::cmdChoose_Click);
  cmdOK = new QPushButton("&Convert...", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmConvert::cmdOK_Click);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdChoose);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblFolders);
  layout->addWidget(lstFolders, 1);
  layout->addLayout(buttons);
  resize(640, 360);
}

void frmConvert::cmdChoose_Click() {
  QTreeWidgetItem* item = lstFolders->currentItem();
  if (!item) return;
  // The row's present directory is the starting point, empty until one was chosen; a cancelled
  // choice leaves the row as it was.
  const auto chosen = dialogs_.ChooseDirectory("Where is " + item->text(kFolder).toStdString() + " now?",
                                               item->text(kDirectory).toStdString());
  if (chosen) item->setText(kDirectory, Q(*chosen));
}

void frmConvert::cmdOK_Click() {
  std::vector<catalogue::PathMapping> mappings;
  for (int row = 0; row < lstFolders->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = lstFolders->topLevelItem(row);
    // Only rows given a directory become mappings.
    if (!item->text(kDirectory).isEmpty()) {
      mappings.push_back({item->text(kFolder).toStdString(), item->text(kDirectory).toStdString()});
    }
  }
  platform::FileDialogOptions options;
  options.title = "New Trackwise database";
  options.filter = catalogue::kCatalogueFilter;
  options.defaultExt = "mdb";
  options.fileName = ProposedName(jetPath_);
  const auto target = dialogs_.SaveFile(options);
  // Cancelling the file dialog leaves this dialog open with its choices.
  if (!target) return;
  const auto report = catalogue::ConvertJetCatalogue(tables_, *target, mappings, partial_);
  if (!report.ok()) {
    // The dialog stays open for another name or other directories.
    dialogs_.ShowMessage(report.status().message(), platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
    return;
  }
  // A result with shortfalls still counts as a success, but it is shown with a warning icon.
  dialogs_.ShowMessage(catalogue::DescribeConversion(report.value()), platform::MsgButtons::kOk,
                       report->shortfalls.empty() ? platform::MsgIcon::kInformation : platform::MsgIcon::kExclamation,
                       " Convert catalogue");
  // Set before accept, so ConvertJetFile can read the path from converted() once exec returns.
  converted_ = *target;
  accept();
}

namespace {

using JetTables = std::array<catalogue::JetTable, 4>;

// What a reading thread leaves for the window.
struct Reading {
  // The thread stores true here with release after writing tables, so a reader that sees true also
  // sees tables.
  std::atomic<bool> done{false};
  std::optional<Result<JetTables>> tables;
};

// Reads the Jet file on a thread of its own while the window goes on, with
// a progress window (shown after a moment) whose Cancel stops the waiting;
// nothing when cancelled. The thread ends by itself within the reader's
// time bound; it holds nothing of the window.
std::optional<Result<JetTables>> ReadOffTheWindowsThread(const std::string& jetPath, QWidget* owner) {
  // Shared with the detached thread, so a cancelled wait that returns early leaves Reading alive
  // until the thread is done with it.
  auto reading = std::make_shared<Reading>();
  std::thread([jetPath, reading] {
    reading->tables = catalogue::ReadJetCatalogue(jetPath);
    reading->done.store(true, std::memory_order_release);
  }).detach();
  QProgressDialog progress(owner);
  progress.setObjectName("dlgReadJet");
  progress.setWindowTitle(" Convert catalogue");
  progress.setAccessibleName("Reading the catalogue");
  progress.setLabelText("Reading " + QString::fromStdString(jetPath) + "...");
  // A range of 0 to 0 turns the bar into a busy indicator, since no step counts are known.
  progress.setRange(0, 0);
  progress.setWindowModality(Qt::WindowModal);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // Hidden at first: a read that ends within 300 ms never shows the progress window.
  progress.hide();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(20);
  // Every 20 ms the poll ends the loop once the thread is done or Cancel was pressed; the canceled
  // signal below ends it at once.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (reading->done.load(std::memory_order_acquire) || progress.wasCanceled()) loop.quit();
  });
  QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
  // Tied to progress as its context, so the timer is dropped if the function returns before 300
  // ms.
  QTimer::singleShot(300, &progress, [&progress, reading] {
    if (!reading->done.load(std::memory_order_acquire)) progress.show();
  });
  poll.start();
  loop.exec();
  // Only a cancel leaves the loop with done still false; the thread goes on reading and its result
  // is thrown away.
  if (!reading->done.load(std::memory_order_acquire)) return std::nullopt;  // cancelled
  return std::move(reading->tables);
}

}  // namespace

std::optional<std::string> ConvertJetFile(const std::string& jetPath, platform::Dialogs& dialogs, QWidget* owner) {
  auto tables = ReadOffTheWindowsThread(jetPath, owner);
  if (!tables) return std::nullopt;
  // A read error is shown in one message and ends the conversion.
  if (!tables->ok()) {
    dialogs.ShowMessage(tables->status().message(), platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
    return std::nullopt;
  }
  bool partial = false;
  // Any shortfall needs the user's Yes; any other answer converts nothing.
  if (const auto shortfalls = catalogue::Shortfalls(tables->value()); !shortfalls.empty()) {
    if (dialogs.ShowMessage(catalogue::DescribeShortfalls(shortfalls) +
                                "\n\nConvert what could be read? The new catalogue will lack the rest.",
                            platform::MsgButtons::kYesNo, platform::MsgIcon::kExclamation,
                            " Convert catalogue") != platform::MsgAnswer::kYes) {
      return std::nullopt;
    }
    partial = true;
  }
  // The tables are moved into the dialog; converted() stays empty when the user cancels it.
  frmConvert dialog(jetPath, std::move(tables->value()), dialogs, owner, partial);
  dialog.exec();
  return dialog.converted();
}

}  // namespace trackwise::app
