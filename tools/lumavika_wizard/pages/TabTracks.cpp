/*
 * Builds the track page from a fixed template and turns its button presses into file or folder
 * prompts, brief changes of the progress controls and message boxes. OnCommand receives a control
 * id and passes it to one handler; the single GPX and KML exports share ExportOne, and the two
 * exports of all tracks share ExportAll. A handler that prompts returns before touching any
 * control when nothing was chosen. A click on a list row takes another way, through a Qt
 * connection to OnListClick, which sets the buttons that act on one track.
 */
#include "tools/lumavika_wizard/pages/TabTracks.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QProgressBar>
#include <QTreeWidget>

#include "platform/ui/DialogTexts.h"
#include "platform/ui/Prompts.h"
#include "tools/lumavika_wizard/pages/PagePrompts.h"

using platform::ui::ControlKind;

namespace {

// Pairs a button with the key of its text, so that OnInitDialog can label the buttons in one loop.
struct ButtonText {
  int id;
  const char* key;
};

platform::ui::DialogTemplate TracksTemplate() {
  platform::ui::DialogTemplate t;
  t.id = TabTracks::kTemplateId;
  t.width = 276;
  t.height = 199;
  t.fontPointSize = 8;
  // The progress bar and its two labels start hidden until ShowProgress reveals them. The buttons
  // for a single track start disabled until OnListClick finds a selection.
  t.controls = {
      {TabTracks::kIdList, ControlKind::ReportList, 0, 0, 275, 129},
      {TabTracks::kIdProgress, ControlKind::ProgressBar, 3, 132, 270, 9, false},
      {TabTracks::kIdProgressText, ControlKind::Static, 5, 141, 236, 22, false},
      {TabTracks::kIdCount, ControlKind::Static, 242, 141, 30, 8, false},
      {TabTracks::kIdLoad, ControlKind::PushButton, 2, 167, 60, 14, true, true},
      {TabTracks::kIdAdd, ControlKind::PushButton, 2, 182, 60, 14, true, true},
      {TabTracks::kIdRemove, ControlKind::PushButton, 63, 182, 64, 14, true, false},
      {TabTracks::kIdExportLmt, ControlKind::PushButton, 63, 167, 64, 14, true, false},
      {TabTracks::kIdExportGpx, ControlKind::PushButton, 129, 166, 64, 14, true, false},
      {TabTracks::kIdExportKml, ControlKind::PushButton, 129, 182, 64, 14, true, false},
      {TabTracks::kIdExportAllGpx, ControlKind::PushButton, 195, 166, 78, 14, true, false},
      {TabTracks::kIdExportAllKml, ControlKind::PushButton, 195, 182, 78, 14, true, false},
  };
  return t;
}

} // namespace

TabTracks::TabTracks(QWidget* parent) : DialogBase(TracksTemplate(), parent) {}

QTreeWidget* TabTracks::List() const { return ControlAs<QTreeWidget>(kIdList); }

bool TabTracks::OnInitDialog() {
  QTreeWidget* list = List();
  list->setColumnCount(2);
  list->setHeaderLabels({platform::ui::LookUpText("DLG_TRACK_COL_NAME"), platform::ui::LookUpText("DLG_TRACK_COL_COUNT")});
  list->setColumnWidth(0, 270);
  list->setColumnWidth(1, 120);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With single selection the list holds at most one selected row, so OnListClick only has to ask
  // whether the selection is empty.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->header()->setSectionsClickable(false);
  // The clicked item and column are dropped because OnListClick reads the selection itself.
  connect(list, &QTreeWidget::itemClicked, this, [this] { OnListClick(); });
  const ButtonText texts[] = {
      {kIdLoad, "DLG_TRACKS_REFRESH"},          {kIdAdd, "DLG_TRACKS_ADD"},
      {kIdRemove, "DLG_TRACKS_REM"},            {kIdExportLmt, "DLG_TRACKS_EXPORT_LMT"},
      {kIdExportGpx, "DLG_TRACKS_EXPORT_GPX"},  {kIdExportKml, "DLG_TRACKS_EXPORT_KML"},
      {kIdExportAllGpx, "DLG_TRACKS_EXPORTALL_GPX"}, {kIdExportAllKml, "DLG_TRACKS_EXPORTALL_KML"},
  };
  for (const ButtonText& entry : texts) {
    SetControlText(entry.id, platform::ui::LookUpText(entry.key));
  }
  if (auto* bar = ControlAs<QProgressBar>(kIdProgress)) bar->setRange(0, 100);
  return true;
}

void TabTracks::OnCommand(int id) {
  switch (id) {
    case kIdExportGpx:
      OnExportGpx();
      break;
    case kIdExportKml:
      OnExportKml();
      break;
    case kIdExportLmt:
      OnExportLmt();
      break;
    case kIdExportAllGpx:
      OnExportAllGpx();
      break;
    case kIdExportAllKml:
      OnExportAllKml();
      break;
    case kIdAdd:
      OnAdd();
      break;
    case kIdRemove:
      OnRemove();
      break;
    case kIdLoad:
      OnLoadFromDevice();
      break;
    default:
      break;
  }
}

void TabTracks::ShowProgress(bool visible) {
  ShowControl(kIdProgressText, visible);
  ShowControl(kIdCount, visible);
  ShowControl(kIdProgress, visible);
}

// The extension comes with its leading dot: ".gpx" becomes the pattern "*.gpx", and the filter
// reads as the looked-up type name followed by "(*.gpx)".
void TabTracks::ExportOne(const char* typeKey, const char* extension) {
  platform::ui::FileDialogRequest request;
  request.save = true;
  const QString pattern = QString("*") + extension;
  request.filter = platform::ui::LookUpText(typeKey) + " (" + pattern + ")";
  const std::optional<QString> chosen = platform::ui::CurrentPrompts().ChooseFile(nullptr, request);
  if (!chosen) return;
  ShowProgress(true);
  // Only the file name is shown, so a choice of /a/b/run.gpx puts "run.gpx" into the label. The
  // percentage is added for the control alone, which keeps it out of what FileText() returns; a
  // cancelled prompt leaves the previous text in place.
  fileText_ = platform::ui::LookUpText("DLG_NTRACKS_EXPORT") + " " + QFileInfo(*chosen).fileName();
  SetControlText(kIdProgressText, fileText_ + "(  0%)");
  SetControlText(kIdCount, "1/1");
  ShowProgress(false);
}

void TabTracks::OnExportGpx() { ExportOne("DLG_TRACKS_FILETYPE_GPX", ".gpx"); }

void TabTracks::OnExportKml() { ExportOne("DLG_TRACKS_FILETYPE_KML", ".kml"); }

// Separate from ExportOne because this export ends in an error message; it also leaves fileText_
// as it was.
void TabTracks::OnExportLmt() {
  platform::ui::FileDialogRequest request;
  request.save = true;
  request.filter = platform::ui::LookUpText("DLG_TRACKS_FILETYPE_LMT") + " (*.lmt)";
  if (!platform::ui::CurrentPrompts().ChooseFile(nullptr, request)) return;
  ShowProgress(true);
  PageMessageBox(this, "MB_CAP_ERROR", "DLG_TRACKS_EXPORT1_FAILED", platform::ui::kMbIconError);
  ShowProgress(false);
}

void TabTracks::ExportAll(bool gpx) {
  platform::ui::FolderDialogRequest request;
  const std::optional<QString> chosen = platform::ui::CurrentPrompts().ChooseFolder(this, request);
  if (!chosen) return;  // the chosen folder is not used: no track is written
  // The flag decides only whether the progress controls are shown, once for each top-level row, so
  // an empty list shows none. Both variants then go on to the same message.
  if (gpx) {
    for (int i = 0; i < List()->topLevelItemCount(); ++i) ShowProgress(true);
  }
  PageMessageBox(this, "", "DLG_TRACKS_EXPORT2_OK", platform::ui::kMbIconInformation);
  ShowProgress(false);
}

void TabTracks::OnExportAllGpx() { ExportAll(true); }

void TabTracks::OnExportAllKml() { ExportAll(false); }

void TabTracks::OnAdd() {
  platform::ui::FileDialogRequest request;
  request.save = false;
  // The last parentheses hold the patterns separated by a space, as Qt file filters expect; the
  // group before them is text for the reader.
  request.filter = platform::ui::LookUpText("DLG_TRACKS_FILES") + " (*.lmt;*.gpx) (*.lmt *.gpx)";
  if (!platform::ui::CurrentPrompts().ChooseFile(this, request)) return;
  ShowProgress(true);
  ShowProgress(false);
}

void TabTracks::OnRemove() {
  QTreeWidget* list = List();
  // Without a current row the button is switched off here, and OnListClick switches it on again
  // once a click selects a row.
  if (list->currentItem() == nullptr || list->topLevelItemCount() == 0) EnableControl(kIdRemove, false);
}

void TabTracks::OnListClick() {
  // A click does not guarantee a selection, since Ctrl with a click can deselect the row in Qt.
  // Reading the selection lets the same handler disable the four buttons as well as enable them.
  const bool selected = !List()->selectedItems().isEmpty();
  for (int id : {kIdRemove, kIdExportGpx, kIdExportKml, kIdExportLmt}) EnableControl(id, selected);
}

// Only records the request for LoadRequested(); the flag stays true from the first press on.
void TabTracks::OnLoadFromDevice() { loadRequested_ = true; }
