// The tracks and update pages headless, their file dialogs answered by script.
#include <string>
#include <vector>

#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/ui/DialogTexts.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/pages/TabTracks.h"
#include "tools/lumavika_wizard/pages/TabUpdate.h"
#include "tools/lumavika_wizard/pages/tests/PageTestSupport.h"

namespace {

using pages_testing::PageTest;

// Flattens the recorded boxes to "caption/text" in the order they were shown, so one comparison
// covers their number, order and keys. A box without a caption key gives a string that starts with
// the slash.
std::vector<std::string> Keys(const platform::ui::ScriptedPrompts& prompts) {
  std::vector<std::string> keys;
  for (const auto& box : prompts.messageBoxes) keys.push_back(box.captionKey + "/" + box.textKey);
  return keys;
}

// Builds the page on the base fixture's host widget. As a member of the derived class, page_ is
// destroyed before host_.
class TracksPageTest : public PageTest {
protected:
  void SetUp() override {
    PageTest::SetUp();
    // Every text is its key, so the test sees which key each control shows.
    platform::ui::SetTextLookup([](const char* key) { return QString(key); });
    ASSERT_TRUE(page_.CreateChild(&host_));
  }
  void TearDown() override {
    // The lookup outlives a single test, so it is cleared here; otherwise later tests in the
    // process would get keys instead of texts.
    platform::ui::SetTextLookup({});
    PageTest::TearDown();
  }
  TabTracks page_;
};

TEST_F(TracksPageTest, ControlsShowTheirKeysTexts) {
  EXPECT_EQ(page_.List()->headerItem()->text(0), "DLG_TRACK_COL_NAME");
  EXPECT_EQ(page_.List()->headerItem()->text(1), "DLG_TRACK_COL_COUNT");
  EXPECT_EQ(page_.ControlText(TabTracks::kIdLoad), "DLG_TRACKS_REFRESH");
  EXPECT_EQ(page_.ControlText(TabTracks::kIdExportLmt), "DLG_TRACKS_EXPORT_LMT");
  EXPECT_EQ(page_.ControlText(TabTracks::kIdExportAllKml), "DLG_TRACKS_EXPORTALL_KML");
}

// The handlers are called directly, so they run although their buttons are disabled. Each needs
// its scripted answer queued first.
TEST_F(TracksPageTest, SingleExportsOfferAFileAndWriteNothing) {
  for (int id : {TabTracks::kIdRemove, TabTracks::kIdExportLmt, TabTracks::kIdExportGpx, TabTracks::kIdExportKml,
                 TabTracks::kIdExportAllGpx, TabTracks::kIdExportAllKml}) {
    EXPECT_FALSE(page_.Control(id)->isEnabled()) << id;
  }
  const std::string chosen = temp_ / "out/track.gpx";
  prompts_.AnswerFile(QString::fromStdString(chosen));
  page_.OnExportGpx();
  ASSERT_EQ(prompts_.fileDialogs.size(), 1u);
  EXPECT_TRUE(prompts_.fileDialogs[0].save);
  EXPECT_EQ(prompts_.fileDialogs[0].filter, "DLG_TRACKS_FILETYPE_GPX (*.gpx)");
  EXPECT_EQ(page_.FileText(), "DLG_NTRACKS_EXPORT track.gpx");
  // The percentage is padded to three places, which is why two spaces stand before the 0.
  EXPECT_EQ(page_.ControlText(TabTracks::kIdProgressText), "DLG_NTRACKS_EXPORT track.gpx(  0%)");
  EXPECT_EQ(page_.ControlText(TabTracks::kIdCount), "1/1");
  EXPECT_TRUE(page_.Control(TabTracks::kIdProgress)->isHidden());
  EXPECT_FALSE(std::filesystem::exists(chosen));

  // An empty answer stands for a cancelled dialog. The dialog is still recorded, as index 1, but
  // the count text stays as the GPX export left it and no box appears.
  prompts_.AnswerFile(std::nullopt);
  page_.OnExportKml();
  EXPECT_TRUE(prompts_.fileDialogs[1].filter.endsWith(" (*.kml)"));
  EXPECT_EQ(page_.ControlText(TabTracks::kIdCount), "1/1");
  EXPECT_TRUE(prompts_.messageBoxes.empty());

  prompts_.AnswerFile(QString::fromStdString(temp_ / "out/track.lmt"));
  page_.OnExportLmt();
  // The two earlier exports showed no box, so this error is the only entry and index 0 is the
  // right one to inspect.
  EXPECT_EQ(Keys(prompts_), (std::vector<std::string>{"MB_CAP_ERROR/DLG_TRACKS_EXPORT1_FAILED"}));
  EXPECT_EQ(prompts_.messageBoxes[0].style, platform::ui::kMbIconError);
  EXPECT_TRUE(page_.Control(TabTracks::kIdProgress)->isHidden());
}

// A cancelled folder dialog must stay silent, while each chosen folder ends in one box. The three
// calls therefore leave exactly two entries, both with an empty caption key.
TEST_F(TracksPageTest, ExportAllReportsSuccessAndTheOtherButtonsChangeNothing) {
  prompts_.AnswerFolder(std::nullopt);
  page_.OnExportAllGpx();
  EXPECT_TRUE(prompts_.messageBoxes.empty());
  prompts_.AnswerFolder(QString::fromStdString(temp_.Path()));
  page_.OnExportAllGpx();
  prompts_.AnswerFolder(QString::fromStdString(temp_.Path()));
  page_.OnExportAllKml();
  EXPECT_EQ(Keys(prompts_), (std::vector<std::string>{"/DLG_TRACKS_EXPORT2_OK", "/DLG_TRACKS_EXPORT2_OK"}));

  prompts_.AnswerFile(QString::fromStdString(temp_ / "a.gpx"));
  page_.OnAdd();
  EXPECT_TRUE(prompts_.fileDialogs.back().filter.contains("*.lmt *.gpx"));
  // Choosing a file in the add dialog leaves the list without rows.
  EXPECT_EQ(page_.List()->topLevelItemCount(), 0);

  EXPECT_FALSE(page_.LoadRequested());
  page_.OnLoadFromDevice();
  EXPECT_TRUE(page_.LoadRequested());
  // The button starts disabled, so it is enabled by hand first; without this the check after
  // OnRemove would pass even if the handler did nothing.
  page_.EnableControl(TabTracks::kIdRemove, true);
  page_.OnRemove();
  EXPECT_FALSE(page_.Control(TabTracks::kIdRemove)->isEnabled());
  // With no rows in the list, a click must not enable the export buttons.
  page_.OnListClick();
  EXPECT_FALSE(page_.Control(TabTracks::kIdExportGpx)->isEnabled());
}

// Stands in for the main window and writes all four callbacks to one list, so a test can check
// their order as well as their presence.
class RecordingHost : public UpdatePageHost {
public:
  void ReshowMainWindow() override { calls.push_back("reshow"); }
  void RefreshInstallPage() override { calls.push_back("refresh"); }
  void SetInstallPageInstallMode() override { calls.push_back("install mode"); }
  void ShowInstallPage() override { calls.push_back("show install"); }
  std::vector<std::string> calls;
};

// Follows the page from creation through the check to the update. The update button starts
// disabled and becomes available only after OnCheckUpdates.
TEST_F(PageTest, UpdatePageChecksThenSwitchesToTheInstallPage) {
  UseCard(1000, 10);
  // Declared before the page, which is given a pointer to it, so it is destroyed after the page.
  RecordingHost recorder;
  TabUpdate page(&recorder);
  ASSERT_TRUE(page.CreateChild(&host_));
  EXPECT_TRUE(page.Control(TabUpdate::kIdFrame)->isHidden());
  ASSERT_NE(page.Grid(), nullptr);
  EXPECT_EQ(page.Control(TabUpdate::kIdGrid), page.Grid());
  // The hidden frame serves as a placeholder: the grid takes over its exact rectangle.
  EXPECT_EQ(page.Grid()->geometry(), page.Control(TabUpdate::kIdFrame)->geometry());
  EXPECT_FALSE(page.Control(TabUpdate::kIdUpdate)->isEnabled());

  // A planted row makes the later count of 0 meaningful, because the grid would otherwise have
  // been empty anyway. Clearing the flag beforehand likewise ties its later true value to the
  // check.
  page.Grid()->addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
  KeepBusyCursor = false;
  page.OnCheckUpdates();
  EXPECT_EQ(page.Grid()->topLevelItemCount(), 0);
  EXPECT_TRUE(page.Control(TabUpdate::kIdUpdate)->isEnabled());
  EXPECT_TRUE(KeepBusyCursor.load());

  // An empty grid passes the space check on any storage.
  page.OnUpdate();
  EXPECT_TRUE(prompts_.messageBoxes.empty());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"reshow", "refresh", "install mode", "show install"}));
  // The flag is global and the fixture's TearDown does not reset it, so the test does so itself.
  KeepBusyCursor = false;
}

} // namespace
