/*
 * Runs the install page against an update server on this computer, with a card folder or an
 * emulated handheld as its target. A test picks the language and the storage first and opens the
 * page after that, because the page starts synchronising as soon as it is created. It then waits
 * on the event loop until the service is idle and the page has filled its grid, and checks texts,
 * sums, buttons and the number of requests. The last test goes through the whole wizard, from the
 * start-up choice to the main dialog. The chosen storage and the language are global state, which
 * the fixture resets around each test.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "ostrellib/core/ConfigFile.h"
#include "platform/ui/DialogResults.h"
#include "platform/ui/QuitMessage.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/demo/DemoCatalogueServer.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/lumavika_wizard/agentclient/AgentClient.h"
#include "tools/lumavika_wizard/agentclient/SelectedStorage.h"
#include "tools/lumavika_wizard/device/DeviceConnection.h"
#include "tools/lumavika_wizard/device/RapiBinding.h"
#include "tools/lumavika_wizard/device/RapiCalls.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep1.h"
#include "tools/lumavika_wizard/dialogs/DlgInstStep2.h"
#include "tools/lumavika_wizard/dialogs/tests/DialogDriver.h"
#include "tools/lumavika_wizard/pages/InstallGrid.h"
#include "tools/lumavika_wizard/pages/TabFav.h"
#include "tools/lumavika_wizard/pages/TabInstall.h"
#include "tools/lumavika_wizard/pages/TabTracks.h"
#include "tools/lumavika_wizard/ui/DeviceLayerServices.h"
#include "tools/lumavika_wizard/ui/LmvWizardApp.h"
#include "tools/lumavika_wizard/ui/LmvWizardDlg.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"
#include "tools/lumavika_wizard/ui/WizardGlobals.h"
#include "tools/lumavika_wizard/ui/WizardTexts.h"
#include "updaterlib/UpdaterService.h"

namespace {

using lmv::testing::HttpAnswer;

// Unsigned 64 bits: the largest sum checked here is 4608 * kMiB, which is 4.5 GiB and more than 32
// bits hold.
constexpr uint64_t kMiB = 1024ull * 1024ull;

// The test run has to set LMV_SOURCE_DIR. The path ends in a slash.
std::string SourceLocales() {
  return qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() + "/tools/lumavika_wizard/locales/";
}

using lmv::testing::WaitUntil;

// Turns a screenshot that could not be saved into a failure of the test, with the name of the
// picture.
void SaveScreenshot(QWidget& widget, const char* name) {
  EXPECT_TRUE(lmv::testing::SaveScreenshot(widget, name)) << name;
}

// The pointers refer to string literals, so copying an entry is cheap and nothing has to be
// released.
struct ServedPackage {
  const char* name;
  const char* type;
  const char* shown;
  uint64_t size;
  std::vector<const char*> groups;
  bool required = false;
};

// The update description: Maps (Europe) with its child group Extras, and
// Skins. The mandatory base map and the skin come marked (512 MiB together);
// the city map is in two groups; the big map has 3 GiB.
std::string Description() {
  const std::vector<ServedPackage> packages = {
      {"base", "map", "Base map", 512 * kMiB - 1572864, {"maps"}, true},
      {"city", "map", "City map", 512 * kMiB, {"maps", "extras"}},
      {"atlas", "map", "Atlas", 512 * kMiB, {"maps"}},
      {"big", "map", "Big map", 3072 * kMiB, {"maps"}},
      {"night", "skin", "Night skin", 1572864, {"skins"}},
  };
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates version=\"3\">\n <groups>\n"
      << "  <group name=\"maps\" type=\"map\"><display-name>Maps</display-name>"
      << "<description>Europe</description></group>\n"
      << "  <group name=\"extras\" type=\"map\"><display-name>Extras</display-name><in-group>maps</in-group></group>\n"
      << "  <group name=\"skins\" type=\"skin\"><display-name>Skins</display-name></group>\n"
      << " </groups>\n <packages>\n";
  for (const ServedPackage& p : packages) {
    // The values go into the XML unescaped, so a name or text with "&", "<" or a quote would break
    // the document. The type is turned into a std::string for the comparison, since comparing the
    // pointers would not compare the text. Only packages of type map get the map element.
    xml << "  <package name=\"" << p.name << "\" version=\"1\" type=\"" << p.type << "\""
        << (p.required ? " required=\"true\"" : "") << ">" << (std::string(p.type) == "map" ? "<map format=\"1f\"/>" : "")
        << "<display-name>" << p.shown << "</display-name><size>" << p.size << "</size>";
    // A package in several groups gets one in-group element for each; this is how the city map
    // comes to have two rows.
    for (const char* group : p.groups) xml << "<in-group>" << group << "</in-group>";
    // The tests here fetch only the description; none of them goes on to download a package file.
    xml << "<file><path dstdir=\"Maps\">" << p.name << ".lmm</path>"
        << "<checksum>0123456789abcdef0123456789abcdef</checksum><url>http://127.0.0.1:9/" << p.name
        << ".lmm</url></file></package>\n";
  }
  xml << " </packages>\n</updates>\n";
  return xml.str();
}

// Served and expected from the same constant, so the test sees that the page shows the server's
// words unchanged.
const char* kServerMessage = "The update server is being serviced until 10:00.";

// A well formed answer that carries an error element and no groups or packages. The request itself
// succeeds; it is the content that makes the synchronisation fail.
std::string ErrorDescription() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates version=\"3\">"
                     "<error code=\"3\" title=\"Maintenance\">") +
         kServerMessage + "</error></updates>\n";
}

// Gives each test its own device folder, two card folders, settings file and update server. It
// opens no page itself, as language and storage have to be chosen before that.
class InstallPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(DeviceRoot());
    std::filesystem::create_directories(temp / "card");
    std::filesystem::create_directories(temp / "card2");
    env.Set("LMV_DEVICE_ROOT", DeviceRoot().c_str());
    temp.Write("program/package.dat", "package data of the wizard");
    program.SetProgramPath(temp / "program/lmv_wizard");
    program.SetUserConfigFolder(temp / "config");
    program.UseSettingsFile(temp / "settings.ini");
    // The library may still be loaded from an earlier test in the same process, so it is loaded
    // only when needed.
    if (!IsRapiLoaded()) LoadRapi();
    ASSERT_TRUE(IsRapiLoaded()) << RapiLibraryPath();
    // Sends the wizard to the server of this test, which has the package description ready for
    // every request that finds no queued answer.
    GetConfigIni()->SetString("Updater", "PackagesUrl", server.Url("/packages/").c_str());
    server.Serve("/packages/", {.body = Description(), .contentType = "text/xml"});
    // The wizard keeps its choices in globals, which would otherwise carry the storage and
    // language of the previous test into this one.
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
  }

  void TearDown() override {
    // The page goes first, while the texts, the handheld connection and the chosen storage it
    // works with are still there.
    page.reset();
    locale.reset();
    rapicall::CeRapiUninit();
    // Empty values take back the storage choice, since both selections outlive the fixture.
    SelectLogicalDrive(LogicalDrive());
    SelectedMountPoint = MountPoint();
    platform::ui::ClearQuitMessage();
  }

  // The texts of the wizard in the language (a Windows language id).
  void UseLanguage(int language) {
    locale = std::make_unique<LocaleManager>(SourceLocales());
    // SetLanguage takes the language from this global, so the order counts. The page has to be
    // opened after this function to come up with these texts.
    RequestedLanguage = language;
    locale->SetLanguage();
    InstallWizardTextLookup();
  }

  void ChooseCard(const std::string& folder) {
    LogicalDrive drive;
    drive.letter = (temp / folder).c_str();
    drive.root = (temp / folder + "/").c_str();
    // 3 * 1024 MiB / 2 are 1536 MiB, which the target label shows as 1.50 GB.
    drive.free = 3 * 1024 * kMiB / 2;
    SelectLogicalDrive(drive);
  }

  // As the target choice does for the handheld: connect, deploy the agent,
  // ask it for the storages and take the handheld's own.
  void ChooseHandheld() {
    AgentContext context;
    ASSERT_TRUE(context.connector.Connect());
    ASSERT_TRUE(DeployAgent(context.connector));
    // QueryMountPoints gets the context with connection and agent marked as ready, so this follows
    // the deployment and comes before the query. The context ends with this function; what stays
    // is the chosen mount point.
    context.agentDeployed = true;
    std::vector<MountPoint> points;
    ASSERT_EQ(QueryMountPoints(&context, points), kAgentAnswered);
    ASSERT_FALSE(points.empty());
    SelectMountPoint(points.front());
  }

  // Creates the page as the main dialog does, in a window of its own.
  void OpenPage() {
    page = std::make_unique<TabInstall>();
    // The page is created while the host is still hidden, then the host takes its size and both
    // appear together. The first synchronisation is already on its way when this returns.
    page->CreateChild(&host);
    host.resize(page->size());
    host.show();
  }

  // Empty whenever the status line cannot be seen, even if the control still holds a text. An
  // empty result therefore means that the user sees no status.
  QString Status() const { return page->Control(TabInstall::kIdStatus)->isVisible() ? page->ControlText(TabInstall::kIdStatus) : QString(); }
  bool Enabled(int id) const { return page->Control(id)->isEnabled(); }
  bool SyncEnded() const {
    // The service can be idle before the page has taken notice. The button for a new check is
    // enabled again only by the page, so both are asked. Without a service the answer is false.
    return page->Service() && page->Service()->GetState() == 0 && Enabled(TabInstall::kIdGetAvailableItems);
  }
  std::vector<QTreeWidgetItem*> Rows() const {
    std::vector<QTreeWidgetItem*> rows;
    // Children are pushed last to first, so the rows come out in the order the user sees them,
    // parents before children.
    std::vector<QTreeWidgetItem*> pending;
    InstallGrid& grid = page->Grid();
    for (int i = grid.topLevelItemCount() - 1; i >= 0; --i) pending.push_back(grid.topLevelItem(i));
    while (!pending.empty()) {
      QTreeWidgetItem* item = pending.back();
      pending.pop_back();
      rows.push_back(item);
      for (int i = item->childCount() - 1; i >= 0; --i) pending.push_back(item->child(i));
    }
    return rows;
  }
  std::vector<QTreeWidgetItem*> RowsNamed(const char* text) const {
    std::vector<QTreeWidgetItem*> found;
    for (QTreeWidgetItem* row : Rows()) {
      if (row->text(0) == text) found.push_back(row);
    }
    return found;
  }
  std::string Label(int id) const { return page->ControlText(id).toStdString(); }
  std::string DeviceRoot() const { return temp / "device"; }

  lmv::testing::TempFolder temp;
  lmv::testing::EnvironmentGuard env;
  lmv::testing::ProgramEnvironment program;
  lmv::testing::LoopbackServer server;
  std::unique_ptr<LocaleManager> locale;
  // Declared before the page, so it is destroyed after it. A host that went first would delete its
  // child page, and the unique_ptr would then delete it again.
  QWidget host;
  std::unique_ptr<TabInstall> page;
};

TEST_F(InstallPageTest, SynchronisesByItselfThenShowsPackagesGroupsAndSizes) {
  UseLanguage(1033);
  ChooseCard("card");
  // The queued answer is used before the one served by default and is held back until Release,
  // which gives the test time to look at the page in the middle of a synchronisation. It has to be
  // queued before the page opens, because the page asks by itself.
  server.Queue("/packages/", {.body = Description(), .contentType = "text/xml", .held = true});
  OpenPage();

  // The first synchronisation starts by itself and waits for the server.
  EXPECT_EQ(Status(), WizardText("DLG_TI_SYNCING"));
  ASSERT_TRUE(server.WaitForRequests(1));
  // While the service runs, storage, check and install are all locked, so that the target cannot
  // change under it.
  ASSERT_TRUE(WaitUntil([&] { return !Enabled(TabInstall::kIdChooseStorage); }));
  EXPECT_FALSE(Enabled(TabInstall::kIdGetAvailableItems));
  EXPECT_FALSE(Enabled(TabInstall::kIdInstall));
  EXPECT_EQ(page->Grid().topLevelItemCount(), 0);
  SaveScreenshot(host, "install_page_syncing_en.png");

  server.Release();
  // Also waits for rows, as the state alone does not tell that the grid has been filled.
  ASSERT_TRUE(WaitUntil([&] { return SyncEnded() && page->Grid().topLevelItemCount() > 0; }));
  EXPECT_TRUE(page->IsSynchronised());
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(Enabled(TabInstall::kIdChooseStorage));
  EXPECT_TRUE(Enabled(TabInstall::kIdInstall));  // the mandatory map and the skin are marked
  // The slash operator binds before the plus, so the folder path is complete before the texts are
  // joined. The number is the free space given in ChooseCard.
  EXPECT_EQ(Label(TabInstall::kIdTargetLabel), "Target: " + temp / "card/" + " (1.50 GB)");

  struct Expected {
    const char* text;
    const char* size;
    bool checked;
    bool locked;
  };
  const std::vector<Expected> expected = {
      {"Maps (Europe)", "", false, false}, {"Extras", "", false, false},
      {"City map", "512.00 MB", false, false}, {"Atlas", "512.00 MB", false, false},
      {"Base map", "510.50 MB", true, true}, {"Big map", "3072.00 MB", false, false},
      {"City map", "512.00 MB", false, false}, {"Skins", "", false, false},
      {"Night skin", "1.50 MB", true, false},
  };
  const std::vector<QTreeWidgetItem*> rows = Rows();
  // Stops here if the numbers differ, because the loop reads both lists with one index.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->text(0).toStdString(), expected[i].text) << i;
    EXPECT_EQ(rows[i]->text(1).toStdString(), expected[i].size) << i;
    EXPECT_EQ(InstallGrid::IsChecked(rows[i]), expected[i].checked) << i;
    EXPECT_EQ(InstallGrid::IsLocked(rows[i]), expected[i].locked) << i;
  }
  EXPECT_EQ(page->Grid().headerItem()->text(0), "Package");

  // Sums on each check; a package in two groups counts once.
  struct Step {
    const char* row;
    size_t which;
    Qt::CheckState state;
    const char* selected;
  };
  // Each step starts from the one before, the first from 512 MiB. City and atlas lead to 1536 MiB,
  // or 1.50 GB; without city it is 1024 MiB, and the big map makes it 4096 MiB, or 4.00 GB. The
  // mandatory base map refuses the change, and city brings 4608 MiB, or 4.50 GB. The second value
  // picks one of several rows with the same text: for the city map 0 is the row in Extras and 1
  // the one directly in Maps.
  const std::vector<Step> steps = {
      {"City map", 0, Qt::Checked, "Size of the selection: 1024.00 MB"},
      {"Atlas", 0, Qt::Checked, "Size of the selection: 1.50 GB"},
      {"City map", 1, Qt::Unchecked, "Size of the selection: 1024.00 MB"},
      {"Big map", 0, Qt::Checked, "Size of the selection: 4.00 GB"},
      {"Base map", 0, Qt::Unchecked, "Size of the selection: 4.00 GB"},
      {"City map", 1, Qt::Checked, "Size of the selection: 4.50 GB"},
  };
  for (const Step& step : steps) {
    RowsNamed(step.row)[step.which]->setCheckState(0, step.state);
    EXPECT_EQ(Label(TabInstall::kIdSizeLabel1), step.selected) << step.row;
  }
  for (QTreeWidgetItem* city : RowsNamed("City map")) EXPECT_TRUE(InstallGrid::IsChecked(city));
  // Nothing is installed on the card, so nothing is released and the space needed equals the whole
  // selection.
  EXPECT_EQ(page->Grid().BytesNeeded(), static_cast<int64_t>(4608 * kMiB));
  page->Grid().scrollToTop();
  SaveScreenshot(host, "install_page_en.png");

  // The button hands the page to the installation command plugged in.
  TabInstall* commanded = nullptr;
  // With this in place the click reaches the test's own function and no installation starts. The
  // function is given the page itself.
  page->SetInstallCommand([&](TabInstall& target) { commanded = &target; });
  page->ControlAs<QPushButton>(TabInstall::kIdInstall)->click();
  EXPECT_EQ(commanded, page.get());

  // A second check while one runs is refused; the server's own message shows.
  server.Queue("/packages/", {.body = ErrorDescription(), .contentType = "text/xml",
                              .delay = std::chrono::milliseconds(100)});
  page->OnGetAvailableItems();
  EXPECT_EQ(Status(), WizardText("DLG_TI_SYNCING"));
  // The delayed answer keeps the first check running when this one comes. It is turned down at
  // once, with the error text in the status line, while the running check goes on.
  page->OnGetAvailableItems();
  EXPECT_EQ(Status(), WizardText("DLG_TI_SYNCERR"));
  // The refusal's text gives way to the server's message once the first check has ended.
  ASSERT_TRUE(WaitUntil([&] { return SyncEnded() && Status() == kServerMessage; }));
  // One request when the page opened and one for the check that ran; the refused one sent nothing.
  EXPECT_EQ(server.RequestCount("/packages/"), 2);
  EXPECT_FALSE(page->IsSynchronised());
  SaveScreenshot(host, "install_page_server_message_en.png");
}

// The demo catalogue (its small form) on the demo server, as scripts/run_wizard.sh
// serves it: the wizard asks in its language and shows the packages and groups
// in it; a German run after an English one on the same card shows the same
// packages with German texts.
TEST_F(InstallPageTest, ShowsTheDemoCatalogueInTheWizardsLanguage) {
  const std::string catalogue = temp / "catalogue";
  // The quotes keep paths with spaces together in the shell.
  const std::string command = "python3 '" + qEnvironmentVariable("LMV_SOURCE_DIR").toStdString() +
                              "/tests/demo/make_catalogue.py' --small '" + catalogue + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Port 0 lets the system choose a free port, so the address is known only after Start and is
  // written to the settings after it.
  DemoCatalogueServer demo(catalogue, 0);
  demo.Start();
  GetConfigIni()->SetString("Updater", "PackagesUrl", demo.DescriptionUrl().c_str());

  struct Case {
    int language;
    const char* screenshot;
    std::vector<const char*> rows;
  };
  const Case cases[] = {
      {1033, "install_page_demo_en.png",
       {"Application", "Lumavika Navigator (The navigation application.)", "Maps",
        "Czech Republic (Road map of the Czech Republic.)", "Voices", "English (Anna) (Spoken directions in English.)",
        "Skins", "Night (Dark colours for driving at night.)", "Fonts", "Sans (The screen font.)"}},
      {1031, "install_page_demo_de.png",
       {"Anwendung", "Lumavika Navigator (Die Navigationsanwendung.)", "Karten",
        "Tschechien (Straßenkarte von Tschechien.)", "Sprachansagen",
        "Englisch (Anna) (Gesprochene Fahranweisungen auf Englisch.)", "Designs",
        "Nacht (Dunkle Farben für die Fahrt bei Nacht.)", "Schriftarten", "Sans (Die Bildschirmschrift.)"}},
  };
  for (const Case& c : cases) {
    // Language and card are set before each page is opened. Both runs use the same card, so the
    // German page meets what the English one left on it and still has to show German texts.
    UseLanguage(c.language);
    ChooseCard("card");
    OpenPage();
    page->show();  // a child made once its host is shown stays hidden until shown itself
    ASSERT_TRUE(WaitUntil([&] { return SyncEnded() && page->Grid().topLevelItemCount() > 0; })) << c.screenshot;
    EXPECT_EQ(Status(), "") << c.screenshot;
    std::vector<std::string> shown;
    for (QTreeWidgetItem* row : Rows()) shown.push_back(row->text(0).toStdString());
    // The expected texts are turned into std::string, so that the comparison is by content and not
    // by pointer.
    EXPECT_EQ(shown, std::vector<std::string>(c.rows.begin(), c.rows.end())) << c.screenshot;
    page->Grid().scrollToTop();
    SaveScreenshot(host, c.screenshot);
    // Ends this run's page before the next one is opened on the same card.
    page.reset();
  }
}

TEST_F(InstallPageTest, SameStorageKeepsTheServiceAnotherRestartsItAFailedStartClearsThePage) {
  UseLanguage(1033);
  ChooseCard("card");
  OpenPage();
  ASSERT_TRUE(WaitUntil([&] { return SyncEnded() && page->Grid().topLevelItemCount() > 0; }));
  ASSERT_TRUE(Enabled(TabInstall::kIdInstall));
  // Keeping this pointer holds the first service in memory, so a new one cannot get the same
  // address and the comparisons below are meaningful.
  const std::shared_ptr<updaterlib::UpdaterService> first = page->Service();

  std::function<void()> choose;
  int64_t askedFor = 0;
  // The choice is set once and calls `choose`, which it holds by reference; giving `choose`
  // another function changes what the next click on the storage button selects.
  page->SetTargetChoice([&](bool endWizardOnCancel, int64_t bytesNeeded) {
    EXPECT_FALSE(endWizardOnCancel);
    askedFor = bytesNeeded;
    choose();
    return 0;
  });

  choose = [&] { ChooseCard("card"); };
  page->OnChooseStorage();
  // The page passes on the space its present selection needs: 510.5 MiB for the base map and 1.5
  // MiB for the skin.
  EXPECT_EQ(askedFor, static_cast<int64_t>(512 * kMiB));
  // Choosing the same card again keeps the service and its list, with no new start and no new
  // request.
  EXPECT_EQ(page->Service(), first);
  EXPECT_EQ(page->ServiceStarts(), 1);
  EXPECT_EQ(server.RequestCount("/packages/"), 1);

  choose = [&] { ChooseCard("card2"); };
  page->OnChooseStorage();
  EXPECT_EQ(page->ServiceStarts(), 2);
  EXPECT_NE(page->Service(), first);
  ASSERT_TRUE(WaitUntil([&] { return SyncEnded() && page->Grid().topLevelItemCount() > 0; }));
  EXPECT_EQ(server.RequestCount("/packages/"), 2);
  EXPECT_EQ(Label(TabInstall::kIdTargetLabel), "Target: " + temp / "card2/" + " (1.50 GB)");

  // A handheld that does not answer: no service for it, so nothing may be
  // installed from the old list.
  std::ofstream(DeviceRoot() + "/.emulator.ini") << "[Emulator]\nAttached=0\n";
  choose = [&] {
    MountPoint point;
    point.name = "\\";
    SelectMountPoint(point);
  };
  page->OnChooseStorage();
  // The old service has to go even though no new one could be started. Its rows described another
  // storage, so the grid, the selection and the install button go with it.
  EXPECT_EQ(page->Service(), nullptr);
  EXPECT_EQ(page->Grid().topLevelItemCount(), 0);
  EXPECT_FALSE(page->Grid().HasSelection());
  EXPECT_FALSE(Enabled(TabInstall::kIdInstall));
  // Without a service the command only shows the error text; the number of requests stays at two.
  page->OnGetAvailableItems();
  EXPECT_EQ(Status(), WizardText("DLG_TI_SYNCERR"));
  EXPECT_EQ(server.RequestCount("/packages/"), 2);
}

// A handheld that does not answer when the page opens: no service, and the
// status keeps the text the page was made with.
TEST_F(InstallPageTest, AnUnreachableHandheldLeavesTheStatusItsTemplateText) {
  UseLanguage(1033);
  // Has to be written before the page opens, since opening it is what tries to reach the handheld.
  std::ofstream(DeviceRoot() + "/.emulator.ini") << "[Emulator]\nAttached=0\n";
  MountPoint point;
  point.name = "\\";
  SelectMountPoint(point);
  OpenPage();
  EXPECT_EQ(page->Service(), nullptr);
  EXPECT_EQ(Status().toStdString(), "Synchronising...");
}

TEST_F(InstallPageTest, HandheldPageShowsThePackagesForTheAgentsStorage) {
  UseLanguage(1033);
  ChooseHandheld();
  OpenPage();
  ASSERT_NE(page->Service(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return SyncEnded() && page->Grid().topLevelItemCount() > 0; }));
  EXPECT_EQ(Status(), "");
  // The same packages come marked as on a card: 510.5 + 1.5 MiB.
  EXPECT_EQ(page->Grid().SelectedBytes(), 512 * kMiB);
  const std::string label = Label(TabInstall::kIdTargetLabel);
  // rfind with position 0 tests only the beginning of the label. The free space after the bracket
  // is whatever the handheld reports, so it is left out.
  EXPECT_EQ(label.rfind(std::string("Target: ") + SelectedMountPoint.name.c_str() + " (", 0), 0u) << label;

  // isVisible is false for everything on a hidden page. Showing the page first makes the check of
  // the button below say something about the button.
  page->show();
  page->SetMode(true);  // nothing is installed on the handheld yet
  EXPECT_EQ(page->Grid().topLevelItemCount(), 0);
  EXPECT_EQ(page->ControlText(TabInstall::kIdInstall), "Uninstall");
  EXPECT_FALSE(page->Control(TabInstall::kIdGetAvailableItems)->isVisible());
  EXPECT_FALSE(Enabled(TabInstall::kIdInstall));
}

// The main dialog creates the install page in its page area once the
// start-up choice has chosen a storage; the page synchronises and shows the packages in the wizard's language.
TEST_F(InstallPageTest, MainDialogShowsTheInstallPageInEnglishAndGerman) {
  struct Case {
    const char16_t* language;
    const char* screenshot;
    const char* install;
    const char* header;
    const char* selected;
  };
  const Case cases[] = {
      {u"1033", "main_dialog_install_en.png", "Install", "Package", "Size of the selection: 512.00 MB"},
      {u"1031", "main_dialog_install_de.png", "Installieren", "Paket", "Größe der Auswahl: 512,00 MB"},
  };
  const std::string cardRoot = temp / "card";
  // Gives the start-up choice one card folder to offer, so that its first entry is the one wanted.
  env.Set("LMV_CARD_ROOTS", cardRoot.c_str());
  for (const Case& c : cases) {
    // The first run leaves its storage, its language and a quit message behind, which would reach
    // into the second.
    ResetWizardGlobals();
    platform::ui::ClearQuitMessage();
    platform::ui::ScriptedPrompts prompts;
    // The answer to the question that closing the main dialog asks at the end of the run.
    prompts.AnswerMessageBox(platform::ui::kIdYes);
    bool acted = false;
    // The start-up choice: the card, then the first card folder.
    DialogDriver driver([&](platform::ui::DialogBase& up) {
      if (dynamic_cast<DlgInstStep1*>(&up) != nullptr) {
        up.ControlAs<QRadioButton>(DlgInstStep1::kIdCardRadio)->setChecked(true);
        DialogDriver::Click(up, DlgInstStep1::kIdNext);
        return;
      }
      if (dynamic_cast<DlgInstStep2*>(&up) != nullptr) {
        DialogDriver::Click(up, DlgInstStep2::kIdNext);
        return;
      }
      LmvWizardDlg* dialog = dynamic_cast<LmvWizardDlg*>(&up);
      if (dialog == nullptr) return;
      // The checks return at their first fatal failure; the dialog is closed
      // in any case, so that a failure never leaves the wizard running.
      [&] {
      TabInstall* installPage = dialog->InstallPage();
      ASSERT_NE(installPage, nullptr);
      // Set as soon as the main dialog with its install page has been reached. Without it a run
      // that never got there would pass with no check made.
      acted = true;
      // Install, update, favourites and tracks; only the install page is
      // shown, and no button leads to the others.
      ASSERT_EQ(dialog->Pages().Count(), 4);
      EXPECT_EQ(dialog->Pages().forms[1], dialog->UpdatePage());
      EXPECT_EQ(dialog->Pages().forms[2], dialog->FavoritesPage());
      EXPECT_EQ(dialog->Pages().forms[3], dialog->TracksPage());
      for (int i = 1; i < 4; ++i) EXPECT_TRUE(dialog->Pages().forms[i]->isHidden()) << i;
      EXPECT_TRUE(dialog->Control(LmvWizardDlg::kIdFavorites)->isHidden());
      EXPECT_TRUE(dialog->Control(LmvWizardDlg::kIdTracks)->isHidden());
      EXPECT_EQ(installPage->parentWidget(), dialog);
      EXPECT_TRUE(installPage->isVisible());
      EXPECT_EQ(installPage->pos(), dialog->Pages().area.topLeft());
      // Waits as the other tests do, but on the page inside the dialog. The text after it is put
      // together only on failure and names the service, status, target, requests and state, to
      // show how far the page got.
      ASSERT_TRUE(WaitUntil([&] {
        return installPage->Service() && installPage->Service()->GetState() == 0 &&
               installPage->Control(TabInstall::kIdGetAvailableItems)->isEnabled() &&
               installPage->Grid().topLevelItemCount() > 0;
      })) << "service " << (installPage->Service() != nullptr) << ", status \""
          << installPage->ControlText(TabInstall::kIdStatus).toStdString() << "\", target "
          << SelectedStorageRoot().c_str() << ", requests " << server.RequestCount("/packages/") << ", state "
          << (installPage->Service() ? installPage->Service()->GetState() : -1);
      EXPECT_EQ(installPage->ControlText(TabInstall::kIdInstall).toStdString(), c.install);
      EXPECT_EQ(installPage->Grid().headerItem()->text(0).toStdString(), c.header);
      // The German text also has the decimal comma, so the number format follows the language
      // along with the words.
      EXPECT_EQ(installPage->ControlText(TabInstall::kIdSizeLabel1).toStdString(), c.selected);
      SaveScreenshot(*dialog, c.screenshot);
      }();
      dialog->close();  // answered yes
    });
    LmvWizardApp app(SourceLocales());
    // The arguments stand as on a command line, beginning with the program; the last one is the
    // language id as text, which decides the texts checked above.
    app.InitInstance({u"/opt/lmv/lmv_wizard", u"only_install", u"x", c.language});
    EXPECT_EQ(app.ExitInstance(), 1);
    EXPECT_TRUE(acted) << c.screenshot;
  }
}

} // namespace
