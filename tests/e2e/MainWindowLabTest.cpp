// The main window as the program builds it, in the lab against the device
// simulator: scanning and listing, flashing a chosen file, static IP
// settings, the interface dialog at start and the interface check.
#include "Lists/BaseListPropertyGrid.h"
#include "Network/NICSelectionDialog.h"
#include "Object/Pool.h"
#include "app/DeviceList.h"
#include "app/FirmwareUpdateFrame.h"
#include "app/IPSettingsDialog.h"
#include "app/RunResultsDialog.h"
#include "app/ScanTargetsDialog.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/Settings.h"
#include "common/support/UpdateRecord.h"
#include "devsim/Crc32.h"
#include "devsim/Simulator.h"
#include "lab/NetnsScope.h"
#include "lab/ReceiveBuffer.h"
#include "lab/SimulatedLab.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempHome.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/generic/msgdlgg.h>
#include <wx/radiobox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

using bxProtocol::ParseAddress;
using nfutest::RunEventLoopFor;
using nfutest::RunEventLoopUntil;

constexpr uint16_t PLATFORM = 0x0102;

// Answers the Set IP dialog with a static configuration, as typed: OK, or
// Cancel for any other dialog.
int EnterStaticSettings(wxDialog* dialog, const wxString& address, const wxString& mask, const wxString& gateway)
{
    auto* settings = dynamic_cast<bxIPSettingsDialog*>(dialog);
    if (!settings)
        return wxID_CANCEL;
    settings->GetModeBox()->SetSelection(bxIPSettingsDialog::MODE_STATIC);
    settings->GetAddressField()->ChangeValue(address);
    settings->GetMaskField()->ChangeValue(mask);
    settings->GetGatewayField()->ChangeValue(gateway);
    return wxID_OK;
}

// Records what the user is told and answers file dialogs with queued paths.
class LabUserInterface : public bxUserInterface {
public:
    LabUserInterface() { bxSetUserInterface(this); }
    ~LabUserInterface() override { bxSetUserInterface(nullptr); }

    // The update runs as asked.
    bool ConfirmUpdate(const wxString&, wxWindow*) override { return true; }
    // Yes/No questions are real modal boxes held open holdQuestionMs when that is set,
    // as when a person reads them while the devices are being written.
    int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) override
    {
        messages.push_back(caption + ": " + text);
        if (!(style & wxYES_NO))
            return wxOK;
        if (holdQuestionMs > 0) {
            wxGenericMessageDialog box(parent, text, caption, style);
            wxTimer close;
            close.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(wxID_OK); });
            close.StartOnce(holdQuestionMs);
            wxStopWatch held;
            box.ShowModal();
            heldMs = held.Time();
        }
        return answerYes ? wxYES : wxNO;
    }
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        if (files.empty())
            return wxString();
        const wxString file = files.front();
        files.pop_front();
        return file;
    }
    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        if (saves.empty())
            return wxString();
        const wxString file = saves.front();
        saves.pop_front();
        return file;
    }
    // The summary as the plain box had it; then onResults, when set, in
    // place of the results dialog.
    void ShowRunResults(const wxString& summary, const std::vector<bxUpdateRecord>& records, wxWindow*) override
    {
        messages.push_back("Message: " + summary);
        if (onResults)
            onResults(records);
    }
    // The firmware dialog: the file as above, and `parallel` devices at once when set.
    wxString ChooseFirmwareFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, long style, const wxString& name, int& atOnce,
                                wxString&) override
    {
        if (parallel > 0)
            atOnce = parallel;
        return ChooseFileToOpen(parent, message, wxString(), defaultFile, wildcard, style, name);
    }

    std::vector<wxString> messages;
    std::deque<wxString> files;
    std::deque<wxString> saves;
    std::function<void(const std::vector<bxUpdateRecord>&)> onResults;
    int parallel = 0;
    bool answerYes = false;
    int holdQuestionMs = 0;
    long heldMs = 0;  // how long the last held question was open
};

class MainWindowLabTest : public nfulab::LabFixture {
protected:
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        m_Inside.reset();
        LabFixture::TearDown();
    }

    // The lab, the simulator with `devices` on the first link, and this
    // thread in the host namespace from now on: the window's sockets and
    // its reading of the interfaces belong there.
    void Start(std::vector<devsim::DeviceConfig> devices, bool secondInterface = false)
    {
        ASSERT_NO_FATAL_FAILURE(StartLab(std::move(devices), nfulab::LabOptions{0, secondInterface, 24}));
        m_Inside = std::make_unique<nfulab::NetnsScope>(Lab().HostNamespace());
        ASSERT_TRUE(m_Inside->Ok()) << m_Inside->Error();
    }

    // As Start, with a router between the host's link and 10.100.0.0/24,
    // where the devices at 10.100.0.x are.
    void StartRouted(std::vector<devsim::DeviceConfig> devices)
    {
        nfulab::LabOptions options;
        options.routedSubnets = 1;
        ASSERT_NO_FATAL_FAILURE(StartLab(std::move(devices), options));
        m_Inside = std::make_unique<nfulab::NetnsScope>(Lab().HostNamespace());
        ASSERT_TRUE(m_Inside->Ok()) << m_Inside->Error();
    }

    // The lab's standard device n (nfulab::SimulatedLab), named "Device <n>", at `address`.
    devsim::DeviceConfig Device(int n, const std::string& address)
    {
        devsim::DeviceConfig device = Sim().StandardDevice(n, address);
        device.name = "Device " + std::to_string(n);
        return device;
    }

    // Eight lab devices from 10.77.0.10 on whose writes take seconds (each
    // acknowledgement 4 ms late), changed by `adjust`; their addresses go to `addresses`.
    std::vector<devsim::DeviceConfig> EightSlowWriters(std::set<std::string>& addresses,
                                                       const std::function<void(int, devsim::DeviceConfig&)>& adjust = {})
    {
        std::vector<devsim::DeviceConfig> devices;
        for (int n = 0; n < 8; ++n) {
            const std::string address = "10.77.0." + std::to_string(10 + n);
            devsim::DeviceConfig device = Device(n, address);
            device.faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 4;
            if (adjust)
                adjust(n, device);
            devices.push_back(device);
            addresses.insert(address);
        }
        return devices;
    }

    // As the application object builds and shows it.
    void OpenFrame()
    {
        testing::internal::CaptureStdout();
        frame = new bxFirmwareUpdateFrame(nullptr, wxID_ANY, "Network Firmware Update", wxDefaultPosition,
                                          wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxNO_BORDER);
        frame->Show();
        testing::internal::GetCapturedStdout();
    }

    bool Command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame);
        return frame->GetEventHandler()->ProcessEvent(command);
    }

    bxUpdateDevice* Listed(const std::string& address) const
    {
        return frame->GetUpdateSocket().Discovery().FindDevice(ParseAddress(address));
    }

    // Runs the program's event loop until exactly these addresses are listed.
    bool WaitForListed(const std::set<std::string>& addresses, int milliseconds)
    {
        return RunEventLoopUntil(
            [&] {
                if (frame->GetPool().GetCount() != addresses.size())
                    return false;
                for (const std::string& address : addresses)
                    if (!Listed(address))
                        return false;
                return true;
            },
            milliseconds);
    }

    // The image index of the address cell of a device's row; -2 without row.
    int AddressImage(const bxUpdateDevice* device) const
    {
        bxBaseListPropertyGrid* list = frame->GetDeviceList()->GetListCtrl();
        const long row = list->FindRow(device);
        if (row < 0)
            return -2;
        wxListItem item;
        item.SetId(row);
        item.SetColumn(2);  // "IP Address"
        item.SetMask(wxLIST_MASK_IMAGE);
        list->GetItem(item);
        return item.GetImage();
    }

    // The text of a device's cell in the column titled `title`, read from the
    // list control; "<no row>" or "<no column>" when there is none.
    wxString Cell(const bxUpdateDevice* device, const wxString& title) const
    {
        bxBaseListPropertyGrid* list = frame->GetDeviceList()->GetListCtrl();
        const long row = list->FindRow(device);
        if (row < 0)
            return "<no row>";
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(column, heading);
            if (heading.GetText() == title)
                return list->GetItemText(row, column);
        }
        return "<no column>";
    }

    // With NFU_TEST_ARTEFACTS set, a picture of the screen there (name.png),
    // to be looked at: the tests read the cells, a person reads the window.
    void KeepPicture(const std::string& name, wxWindow* top = nullptr)
    {
        const char* folder = std::getenv("NFU_TEST_ARTEFACTS");
        if (!folder || !*folder)
            return;
        (top ? top : frame)->Raise();
        RunEventLoopFor(100);
        const std::string command = "import -window root '" + std::string(folder) + "/" + name + ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    wxString WriteImage(size_t size)
    {
        image.resize(size);
        for (size_t i = 0; i < size; ++i)
            image[i] = uint8_t(i * 7 + i / 256);
        image[0] = 0x55;
        image[1] = 0xAA;
        bxProtocol::PutBigEndian16(&image[30], PLATFORM);
        const uint8_t eraseWord[4] = {0xDE, 0xAD, 0xBE, 0xEF};
        std::copy(eraseWord, eraseWord + 4, image.begin() + 36);
        const wxString path = home.Path() + "/lab.dfu";
        wxFFile file(path, "wb");
        file.Write(image.data(), image.size());
        return path;
    }

    // What the simulator reports for a device that holds the image: its
    // checksum over whole blocks.
    uint32_t ImageChecksum() const
    {
        std::vector<uint8_t> padded = image;
        padded.resize((padded.size() + 255) / 256 * 256, 0);
        return devsim::Crc32(padded.data(), padded.size());
    }

    nfutest::TempHome home;
    LabUserInterface ui;
    nfutest::MessageBoxRecorder dialogs;
    bxFirmwareUpdateFrame* frame = nullptr;
    std::vector<uint8_t> image;

private:
    std::unique_ptr<nfulab::NetnsScope> m_Inside;
};

TEST_F(MainWindowLabTest, ListsTheDevicesMarksTheUnreachableOneAndFlashesAChosenFile)
{
    // 10.90.0.10 answers through the lab but lies in none of the host's subnets.
    ASSERT_NO_FATAL_FAILURE(Start({Device(0, "10.77.0.10"), Device(1, "10.77.0.11"), Device(2, "10.77.0.12"), Device(3, "10.90.0.10")}));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10", "10.77.0.11", "10.77.0.12", "10.90.0.10"}, 5000))
        << frame->GetPool().GetCount() << " listed";
    EXPECT_EQ(frame->GetDeviceList()->GetListCtrl()->GetItemCount(), 4);
    for (const char* address : {"10.77.0.10", "10.77.0.11", "10.77.0.12"})
        EXPECT_EQ(AddressImage(Listed(address)), bxUpdateDevice::IMAGE_NONE) << address;
    EXPECT_EQ(AddressImage(Listed("10.90.0.10")), bxUpdateDevice::IMAGE_WARNING);
    EXPECT_EQ(Listed("10.77.0.11")->GetName(), "Device 1");
    RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000);
    wxIdleEvent idle;
    frame->GetEventHandler()->ProcessEvent(idle);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Devices Found: 4");

    Listed("10.77.0.11")->SetSelected(true, true);
    ui.files.push_back(WriteImage(3000));
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_TRUE(RunEventLoopUntil(
        [&] { return !Simulator().Flashes(1).empty() && frame->GetUpdateSocket().GetState() == ST_IDLE; }, 60000));
    ASSERT_EQ(Simulator().Flashes(1).size(), 1u);
    EXPECT_EQ(Simulator().Flashes(1)[0].crc32, ImageChecksum());
    EXPECT_EQ(Simulator().Flashes(1)[0].missingBlocks, 0u);
    for (size_t other : {0, 2, 3})
        EXPECT_TRUE(Simulator().Flashes(other).empty()) << other;
    EXPECT_FALSE(Listed("10.77.0.11")->IsSelected()) << "an updated device is deselected";
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
}

// Eight devices four at a time, one of another platform and one deaf to
// connects: the "Update" column shows each device's step while the run goes
// (several writing at once) and its result afterwards.
TEST_F(MainWindowLabTest, TheUpdateColumnShowsEachDevicesStepAndThenItsResult)
{
    std::set<std::string> addresses;
    ASSERT_NO_FATAL_FAILURE(Start(EightSlowWriters(addresses, [](int n, devsim::DeviceConfig& device) {
        device.faults.eraseMs = 300;  // long enough for a refresh to see it
        if (n == 5)
            device.platform = 0x0999;
        if (n == 6)
            device.faults.silent.insert(devsim::OP_CONNECT);
    })));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed(addresses, 5000)) << frame->GetPool().GetCount() << " listed";
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    for (const std::string& address : addresses)
        EXPECT_EQ(Cell(Listed(address), "Update"), "") << address;

    for (const std::string& address : addresses)
        Listed(address)->SetSelected(true, true);
    ui.parallel = 4;
    ui.files.push_back(WriteImage(400 * 256));
    // The results dialog, opened for real at the end of the run: read, saved
    // as CSV and as JSON, then "Select for Retry".
    const wxString csvPath = home.Path() + "/results.csv", jsonPath = home.Path() + "/results.json";
    int resultRows = -1, resultsAnswer = -1;
    wxString countsText;
    ui.onResults = [&](const std::vector<bxUpdateRecord>& records) {
        dialogs.Unregister();
        bxRunResultsDialog dialog(frame, records);
        dialog.CallAfter([&] {
            resultRows = dialog.GetList()->GetItemCount();
            countsText = dialog.GetCountsText();
            KeepPicture("results-dialog", &dialog);
            ui.saves = {csvPath, jsonPath};
            for (int button : {int(bxRunResultsDialog::ID_SAVE), int(bxRunResultsDialog::ID_SAVE),
                               int(bxRunResultsDialog::ID_SELECT_FOR_RETRY)}) {
                wxCommandEvent press(wxEVT_BUTTON, button);
                press.SetEventObject(dialog.FindWindow(button));
                dialog.GetEventHandler()->ProcessEvent(press);
            }
        });
        resultsAnswer = dialog.ShowModal();
        dialogs.Register();
    };
    // The rows keep their order while the devices go through the run and
    // come back with their new firmware.
    std::map<std::string, long> rowBefore;
    for (const std::string& address : addresses)
        rowBefore[address] = frame->GetDeviceList()->GetListCtrl()->FindRow(Listed(address));
    size_t rowsMoved = 0;
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    size_t mostWriting = 0;
    int gaugeMost = -1;
    std::set<wxString> seen;
    wxGauge* gauge = nullptr;  // made with the first run
    ASSERT_TRUE(RunEventLoopUntil(
        [&] {
            for (const std::string& address : addresses)
                if (Listed(address) && frame->GetDeviceList()->GetListCtrl()->FindRow(Listed(address)) != rowBefore[address])
                    ++rowsMoved;
            size_t writing = 0;
            for (const std::string& address : addresses) {
                const wxString cell = Cell(Listed(address), "Update");
                seen.insert(cell.BeforeFirst(' '));
                writing += cell.StartsWith("writing ") ? 1 : 0;
            }
            if (writing >= 3 && mostWriting < 3)
                KeepPicture("update-column-during-run");
            if (!gauge)
                gauge = dynamic_cast<wxGauge*>(wxWindow::FindWindowByName("run_progress", frame));
            if (gauge && gauge->IsShown())
                gaugeMost = std::max(gaugeMost, gauge->GetValue());
            mostWriting = std::max(mostWriting, writing);
            return frame->GetUpdateSocket().GetState() == ST_IDLE;
        },
        120000));
    RunEventLoopFor(300);  // the last refresh of the column
    KeepPicture("update-column-after-run");
    EXPECT_GE(mostWriting, 3u);
    EXPECT_EQ(rowsMoved, 0u);
    EXPECT_GT(gaugeMost, 50) << "the status line's gauge follows the run";
    ASSERT_NE(gauge, nullptr);
    EXPECT_FALSE(gauge->IsShown()) << "and goes with it";
    for (const char* step : {"waiting", "erasing", "writing"})
        EXPECT_TRUE(seen.count(step)) << step;

    for (int n = 0; n < 8; ++n) {
        const std::string address = "10.77.0." + std::to_string(10 + n);
        const wxString expected = n == 5 ? "not suitable" : n == 6 ? "failed: unable to connect to device" : "updated";
        EXPECT_EQ(Cell(Listed(address), "Update"), expected) << address;
    }
    // The last column takes the room the others leave: the failure reads whole.
    wxListCtrl* list = frame->GetDeviceList()->GetListCtrl();
    EXPECT_GT(list->GetColumnWidth(4), list->GetTextExtent("failed: unable to connect to device").x);
    // The results dialog had a row per device, and its files read back.
    ASSERT_TRUE(RunEventLoopUntil([&] { return resultsAnswer >= 0; }, 5000));
    EXPECT_EQ(resultRows, 8);
    EXPECT_EQ(countsText, "6 updated, 1 not suitable, 1 failed");
    std::ifstream json(jsonPath.ToStdString());
    const nlohmann::json report = nlohmann::json::parse(json, nullptr, false);
    ASSERT_TRUE(report.is_object() && report["devices"].is_array()) << "the JSON report reads back";
    ASSERT_EQ(report["devices"].size(), 8u);
    for (const nlohmann::json& device : report["devices"]) {
        bxUpdateRecord record;
        std::string error;
        EXPECT_TRUE(bxUpdateRecordFromJson(device, record, &error)) << error;
    }
    EXPECT_EQ(report["summary"]["updated"], 6);
    std::ifstream csv(csvPath.ToStdString());
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(csv, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 9u) << "a header and eight records";
    EXPECT_EQ(lines[0].rfind("started,ended,name,ip,mac,serial,", 0), 0u) << lines[0];
    EXPECT_NE(lines[7].find(",failed,unable to connect to device,"), std::string::npos) << lines[7];

    // "Select for Retry" selected exactly the silent device; Update retries it alone.
    EXPECT_EQ(resultsAnswer, int(bxRunResultsDialog::ID_SELECT_FOR_RETRY));
    for (const std::string& address : addresses)
        EXPECT_EQ(Listed(address)->IsSelected(), address == "10.77.0.16") << address;
    Simulator().SetFaults(6, devsim::Faults());
    ui.onResults = nullptr;
    ui.files.push_back(WriteImage(400 * 256));
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_TRUE(RunEventLoopUntil(
        [&] { return !Simulator().Flashes(6).empty() && frame->GetUpdateSocket().GetState() == ST_IDLE; }, 60000));
    for (size_t n = 0; n < 8; ++n)
        EXPECT_EQ(Simulator().Flashes(n).size(), n == 5 ? 0u : 1u) << n;
    RunEventLoopFor(300);  // the last refresh of the column

    // The column filters like the others.
    frame->GetDeviceList()->GetFilterField()->ApplyHistoryEntry("Update=failed");
    EXPECT_EQ(frame->GetDeviceList()->GetListCtrl()->GetItemCount(), 0);
    frame->GetDeviceList()->GetFilterField()->ApplyHistoryEntry("Update=updated");
    EXPECT_EQ(frame->GetDeviceList()->GetListCtrl()->GetItemCount(), 1);

    // "Save List..." saves what the list shows, under nfu's scan keys.
    ui.saves = {home.Path() + "/list.csv", home.Path() + "/list.json"};
    Command(bxFirmwareUpdateFrame::ID_SAVE_LIST);
    Command(bxFirmwareUpdateFrame::ID_SAVE_LIST);
    std::ifstream listCsv((home.Path() + "/list.csv").ToStdString());
    lines.clear();
    while (std::getline(listCsv, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "name,ip,mac,serial,platform,firmware,static_ip,mask,gateway,reachable,update\r");
    EXPECT_EQ(lines[1].rfind("Device 6,10.77.0.16,", 0), 0u) << lines[1];
    std::ifstream listJson((home.Path() + "/list.json").ToStdString());
    const nlohmann::json listed = nlohmann::json::parse(listJson, nullptr, false);
    ASSERT_TRUE(listed.is_array() && listed.size() == 1u) << listed.dump();
    EXPECT_EQ(listed[0]["ip"], "10.77.0.16");
    EXPECT_EQ(listed[0]["update"], "updated");
}

// Stop while two of eight devices are written: those two finish and hold
// the image, the others are not tried. Stop Now, after its question, ends
// the devices under way ("interrupted").
TEST_F(MainWindowLabTest, StopLetsTheDevicesUnderWayFinishAndStopNowEndsThem)
{
    std::set<std::string> addresses;
    ASSERT_NO_FATAL_FAILURE(Start(EightSlowWriters(addresses)));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed(addresses, 5000)) << frame->GetPool().GetCount() << " listed";
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    wxToolBar* toolBar = frame->GetToolBar();
    const std::string first = "10.77.0.10", second = "10.77.0.11";
    const auto writingBoth = [&] {
        return Cell(Listed(first), "Update").StartsWith("writing ") &&
               Cell(Listed(second), "Update").StartsWith("writing ");
    };
    const auto runUntilIdle = [&] {
        return RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 60000) &&
               RunEventLoopUntil([&] { return !toolBar->GetToolEnabled(bxFirmwareUpdateFrame::ID_STOP); }, 1000);
    };
    EXPECT_FALSE(toolBar->GetToolEnabled(bxFirmwareUpdateFrame::ID_STOP));

    for (const std::string& address : addresses)
        Listed(address)->SetSelected(true, true);
    ui.parallel = 2;
    ui.files.push_back(WriteImage(300 * 256));
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_TRUE(RunEventLoopUntil(writingBoth, 30000));
    EXPECT_TRUE(toolBar->GetToolEnabled(bxFirmwareUpdateFrame::ID_STOP));
    Command(bxFirmwareUpdateFrame::ID_STOP);
    EXPECT_EQ(toolBar->GetToolShortHelp(bxFirmwareUpdateFrame::ID_STOP), "Stop Now: end the updates under way (Ctrl+Shift+X)");
    ASSERT_TRUE(runUntilIdle());
    RunEventLoopFor(300);  // the last refresh of the column
    for (size_t n = 0; n < 8; ++n) {
        const std::string address = "10.77.0." + std::to_string(10 + n);
        SCOPED_TRACE(address);
        if (n < 2) {
            EXPECT_EQ(Cell(Listed(address), "Update"), "updated");
            ASSERT_EQ(Simulator().Flashes(n).size(), 1u);
            EXPECT_EQ(Simulator().Flashes(n)[0].crc32, ImageChecksum());
        } else {
            EXPECT_EQ(Cell(Listed(address), "Update"), "not tried");
            EXPECT_TRUE(Simulator().Flashes(n).empty());
        }
    }
    // The run's summary names them so.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].StartsWith("Message: Updated:")) << ui.messages[0];
    EXPECT_TRUE(ui.messages[0].Contains("Not tried:\n    Device 2 (10.77.0.12)")) << ui.messages[0];
    ui.messages.clear();

    // Again, with a longer image; this time Stop Now, whose question stays
    // open for a while (the two go on being written meanwhile) and is
    // answered Yes, ends the two under way.
    for (const std::string& address : addresses)
        Listed(address)->SetSelected(true, true);
    ui.files.push_back(WriteImage(800 * 256));
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_TRUE(RunEventLoopUntil(writingBoth, 30000));
    Command(bxFirmwareUpdateFrame::ID_STOP);
    ui.answerYes = true;
    ui.holdQuestionMs = 600;
    const size_t writesBefore = Simulator().Received(devsim::OP_WRITE_BLOCK).size();
    dialogs.Unregister();  // the question is a real box, not answered by the recorder
    Command(bxFirmwareUpdateFrame::ID_STOP);
    dialogs.Register();
    EXPECT_GE(ui.heldMs, 550);
    EXPECT_GT(Simulator().Received(devsim::OP_WRITE_BLOCK).size(), writesBefore)
        << "the exchange goes on while the question is open (" << ui.heldMs << " ms)";
    ASSERT_GE(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].StartsWith("Stop Now: Stop the update of these devices now?")) << ui.messages[0];
    EXPECT_TRUE(ui.messages[0].Contains("Device 0 (10.77.0.10)")) << ui.messages[0];
    EXPECT_TRUE(ui.messages[0].Contains("Device 1 (10.77.0.11)")) << ui.messages[0];
    ASSERT_TRUE(runUntilIdle());
    RunEventLoopFor(300);
    EXPECT_EQ(Cell(Listed(first), "Update"), "interrupted");
    EXPECT_EQ(Cell(Listed(second), "Update"), "interrupted");
    EXPECT_EQ(Cell(Listed("10.77.0.12"), "Update"), "not tried");
}

// A shortcut typed on the keyboard, as a person does: the command runs once
// (the menu's shortcut and the window's accelerator table do not both fire).
TEST_F(MainWindowLabTest, AShortcutTypedOnTheKeyboardRunsItsCommandOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start({Device(0, "10.77.0.10")}));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10"}, 5000));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    bxBaseListPropertyGrid* list = frame->GetDeviceList()->GetListCtrl();
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(0, row));
    wxUIActionSimulator input;
    input.MouseMove(list->ClientToScreen(wxPoint(row.x + 30, row.y + row.height / 2)));
    input.MouseClick();
    ASSERT_TRUE(RunEventLoopUntil([&] { return Listed("10.77.0.10")->IsSelected(); }, 3000));

    input.Char('i', wxMOD_CONTROL);
    ASSERT_TRUE(RunEventLoopUntil([&] { return !Simulator().Identifies(0).empty(); }, 3000));
    RunEventLoopFor(500);
    EXPECT_EQ(Simulator().Identifies(0).size(), 1u);
}

TEST_F(MainWindowLabTest, StaticSettingsGiveTwoDevicesConsecutiveAddressesFoundByTheRescan)
{
    ASSERT_NO_FATAL_FAILURE(Start({Device(0, "10.77.0.10"), Device(1, "10.77.0.11"), Device(2, "10.77.0.12")}));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10", "10.77.0.11", "10.77.0.12"}, 5000));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    // A scan reply still unread when the list is cleared would list a device
    // at the address it is leaving.
    ASSERT_TRUE(RunEventLoopUntil([&] { return Simulator().ScheduledCount() == 0; }, 10000));
    ASSERT_TRUE(RunEventLoopUntil(nfulab::ReceiveQueueQuietFor(bxProtocol::PORT, 300), 10000));

    // The selected devices in pool order get .50 and .51.
    std::vector<uint16_t> serials;
    for (bxObjectWithProperties* object : frame->GetPool().GetObjects()) {
        auto* device = static_cast<bxUpdateDevice*>(object);
        if (device->GetAddressText() != "10.77.0.12") {
            device->SetSelected(true, true);
            serials.push_back(device->GetSerial());
        }
    }
    dialogs.SetDialogHandler(
        [](wxDialog* dialog) { return EnterStaticSettings(dialog, "10.77.0.50", "255.255.255.0", "10.77.0.1"); });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    ASSERT_TRUE(WaitForListed({"10.77.0.50", "10.77.0.51", "10.77.0.12"}, 8000)) << frame->GetPool().GetCount() << " listed";
    ASSERT_EQ(serials.size(), 2u);
    EXPECT_EQ(Listed("10.77.0.50")->GetSerial(), serials[0]);
    EXPECT_EQ(Listed("10.77.0.51")->GetSerial(), serials[1]);
    EXPECT_EQ(Listed("10.77.0.50")->GetStaticAddress(), ParseAddress("10.77.0.50"));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
}

// Set IP refuses at OK what would misfire, and sends nothing: an address a
// listed device answers from, and a device with the same serial and platform
// that answered while the dialog was open.
TEST_F(MainWindowLabTest, SetIpRefusesAtOkWhatWouldMisfireAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start({Device(0, "10.77.0.10"), Device(1, "10.77.0.11")}));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10", "10.77.0.11"}, 5000));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    Listed("10.77.0.10")->SetSelected(true, true);
    bxUpdateDevice* twin = nullptr;
    auto staticAddress = [&](const char* address, bool addTwin) {
        dialogs.SetDialogHandler([=, &twin](wxDialog* dialog) {
            if (addTwin && dynamic_cast<bxIPSettingsDialog*>(dialog)) {
                // answers now, with the selected device's serial and platform
                twin = new bxUpdateDevice();
                twin->SetAddress(ParseAddress("10.77.0.99"));
                twin->SetSerial(Listed("10.77.0.10")->GetSerial());
                twin->SetPlatform(Listed("10.77.0.10")->GetPlatform());
                frame->GetPool().Add(twin);
            }
            return EnterStaticSettings(dialog, address, "255.255.255.0", "0.0.0.0");
        });
    };
    staticAddress("10.77.0.11", false);
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].Contains("would get 10.77.0.11, from which Device 1 (10.77.0.11) answers already"))
        << ui.messages[0];
    staticAddress("10.77.0.50", true);
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[1].Contains("have the same serial number and platform")) << ui.messages[1];
    RunEventLoopFor(300);
    EXPECT_TRUE(Simulator().Received(devsim::OP_SET_IP_CONFIG).empty());
    EXPECT_EQ(frame->GetPool().GetCount(), 3u) << "the list stays";
}

TEST_F(MainWindowLabTest, WithTwoInterfacesTheDialogComesFirstAndTheScanWaitsForTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(Start({Device(0, "10.77.0.10"), Device(1, "10.77.0.11")}, true));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    bxNICSelectionDialog& dialog = frame->GetInterfaceDialog();
    EXPECT_TRUE(dialog.IsShown());
    ASSERT_EQ(dialog.GetInterfaceCount(), 2);
    RunEventLoopFor(1500);
    EXPECT_TRUE(Simulator().Received(devsim::OP_INFO_REQUEST).empty()) << "no scan before the choice";
    EXPECT_TRUE(frame->GetPool().IsEmpty());

    wxRadioBox* choices = dialog.GetChoiceBox();
    ASSERT_NE(choices, nullptr);
    int first = -1;
    for (unsigned i = 0; i < choices->GetCount(); ++i)
        if (choices->GetString(i).Contains("(IP: 10.77.0.1, Broadcast Addr.: 10.77.0.255)"))
            first = int(i);
    ASSERT_GE(first, 0);
    choices->SetSelection(first);
    testing::internal::CaptureStdout();
    dialog.Close();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialog.GetSelectedAddress(), ParseAddress("10.77.0.1"));
    EXPECT_TRUE(WaitForListed({"10.77.0.10", "10.77.0.11"}, 5000));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
}

TEST_F(MainWindowLabTest, TheReachabilityImageFollowsAnInterfaceAddedAndRemovedWithinASecond)
{
    // 10.78.0.10 answers through the first link; the host reaches its
    // subnet directly only while the second link exists.
    ASSERT_NO_FATAL_FAILURE(Start({Device(0, "10.77.0.10"), Device(1, "10.78.0.10")}));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10", "10.78.0.10"}, 5000));
    bxUpdateDevice* device = Listed("10.78.0.10");
    EXPECT_EQ(AddressImage(device), bxUpdateDevice::IMAGE_WARNING);

    using Clock = std::chrono::steady_clock;
    ASSERT_EQ(Lab().AddLink(), 1);
    auto since = Clock::now();
    EXPECT_TRUE(RunEventLoopUntil([&] { return AddressImage(device) == bxUpdateDevice::IMAGE_NONE; }, 2500));
    const auto added = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();

    ASSERT_TRUE(Lab().RemoveLink(1));
    since = Clock::now();
    EXPECT_TRUE(RunEventLoopUntil([&] { return AddressImage(device) == bxUpdateDevice::IMAGE_WARNING; }, 2500));
    const auto removed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    std::printf("interface check: added seen after %lld ms, removed after %lld ms\n", (long long)added,
                (long long)removed);
    EXPECT_EQ(AddressImage(Listed("10.77.0.10")), bxUpdateDevice::IMAGE_NONE);
}

// Every exchange reaches a device found through a scan target, as the
// simulator behind the router sees it: Identify, an update with its wait for
// the device's report, a picture of its display, its MAC address and serial,
// and static settings within its subnet (after which a rescan finds it there).
TEST_F(MainWindowLabTest, EveryExchangeReachesADeviceBehindARouter)
{
    const std::string routed = nfulab::Lab::RoutedDeviceAddress(1, 0);  // 10.100.0.3
    ASSERT_NO_FATAL_FAILURE(StartRouted({Device(0, "10.77.0.10"), Device(1, routed)}));
    bxSettings::Open()->Write("ScanTargets", "10.100.0.0/24");
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10", routed}, 10000));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    bxUpdateDevice* device = Listed(routed);
    device->SetSelected(true, true);

    Command(bxFirmwareUpdateFrame::ID_IDENTIFY);
    EXPECT_TRUE(RunEventLoopUntil([&] { return !Simulator().Identifies(1).empty(); }, 3000));

    ui.files.push_back(WriteImage(3000));
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_TRUE(RunEventLoopUntil(
        [&] { return !Simulator().Flashes(1).empty() && frame->GetUpdateSocket().GetState() == ST_IDLE; }, 60000));
    EXPECT_EQ(Simulator().Flashes(1)[0].crc32, ImageChecksum());
    ASSERT_FALSE(frame->GetUpdateSocket().Updates().GetResults().empty());
    EXPECT_EQ(frame->GetUpdateSocket().Updates().GetResults().back().outcome, bxUpdateOutcome::Updated);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];

    const wxString picture = home.Path() + "/display.bmp";
    ui.saves.push_back(picture);
    device = Listed(routed);
    device->SetSelected(true, true);
    Command(bxFirmwareUpdateFrame::ID_SCREENSHOT);
    EXPECT_TRUE(RunEventLoopUntil([&] { return wxFileExists(picture) && wxFileName::GetSize(picture) == 1088; }, 5000));

    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x0A, 0x0B, 0x0C};
    ASSERT_TRUE(frame->GetUpdateSocket().Commands().SetMacAndSerial(device, mac, 9));
    EXPECT_TRUE(RunEventLoopUntil([&] { return Simulator().DeviceState(1).serial == 9; }, 5000));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    ui.messages.clear();

    const std::string moved = nfulab::Lab::RoutedDeviceAddress(20, 0);  // 10.100.0.22
    ASSERT_TRUE(WaitForListed({"10.77.0.10", routed}, 10000));
    Listed(routed)->SetSelected(true, true);
    dialogs.SetDialogHandler(
        [&](wxDialog* dialog) { return EnterStaticSettings(dialog, moved, "255.255.255.0", "10.100.0.1"); });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    dialogs.SetDialogHandler(nullptr);
    EXPECT_TRUE(RunEventLoopUntil([&] { return Simulator().DeviceState(1).staticAddress == ParseAddress(moved); },
                                  5000));
    EXPECT_TRUE(WaitForListed({"10.77.0.10", moved}, 15000)) << "found again at its new address";
}

// A scan target this computer has no route to is named once, in one box at
// the end of the sweep; the other targets are swept all the same.
TEST_F(MainWindowLabTest, AScanTargetWithoutARouteIsNamedOnceAndTheOthersAreSwept)
{
    ASSERT_NO_FATAL_FAILURE(Start({Device(0, "10.77.0.10"), Device(1, "10.77.0.11")}));
    ASSERT_TRUE(Lab().AddUnreachableRoute("10.200.0.0/16"));
    bxSettings::Open()->Write("ScanTargets", "10.200.0.1-10.200.0.3;10.77.0.11");
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10", "10.77.0.11"}, 5000));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 15000));
    RunEventLoopFor(300);  // the box is raised once the tick has returned
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Scan Targets: These scan targets were not searched: this computer has no route to "
                              "them.\n    10.200.0.1-10.200.0.3");
    EXPECT_TRUE(Listed("10.77.0.11")->IsFoundThroughTarget());
}

// Devices behind a router do not hear the broadcasts: a block typed into
// the scan targets dialog is swept by the next scan, which the status line
// counts, and by the first scan of the next start. An update of a device
// found so is not warned about, though its row keeps the warning picture.
TEST_F(MainWindowLabTest, ScanTargetsFindTheDevicesBehindARouterNowAndAtTheNextStart)
{
    std::vector<devsim::DeviceConfig> devices = {Device(0, "10.77.0.10")};
    std::set<std::string> everyone = {"10.77.0.10"};
    for (int n = 0; n < 3; ++n) {
        const std::string address = nfulab::Lab::RoutedDeviceAddress(n, 0);
        devices.push_back(Device(1 + n, address));
        everyone.insert(address);
    }
    ASSERT_NO_FATAL_FAILURE(StartRouted(devices));
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    ASSERT_TRUE(WaitForListed({"10.77.0.10"}, 5000));
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame->GetUpdateSocket().GetState() == ST_IDLE; }, 5000));
    EXPECT_EQ(frame->GetPool().GetCount(), 1u) << "a broadcast does not cross the router";

    // The dialog, shown for real: a block typed and added, then OK.
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        auto* targets = dynamic_cast<bxScanTargetsDialog*>(dialog);
        if (!targets)
            return int(wxID_CANCEL);
        targets->CallAfter([&, targets] {
            targets->GetTextField()->SetValue("10.100.0.0/24");
            for (int button : {int(bxScanTargetsDialog::ID_ADD), int(wxID_OK)}) {
                if (button == wxID_OK)
                    KeepPicture("scan-targets-dialog", targets);
                wxCommandEvent press(wxEVT_BUTTON, button);
                press.SetEventObject(targets->FindWindow(button));
                targets->GetEventHandler()->ProcessEvent(press);
            }
        });
        return int(wxID_NONE);  // shown
    });
    Command(bxFirmwareUpdateFrame::ID_SCAN_TARGETS);
    EXPECT_EQ(bxSettings::Open()->Read("ScanTargets", wxString()), "10.100.0.0/24");

    // Scan, keeping the list: every device, and the sweep on the status line.
    std::set<wxString> statuses;
    Command(bxFirmwareUpdateFrame::ID_SCAN);
    ASSERT_TRUE(RunEventLoopUntil(
        [&] {
            statuses.insert(frame->GetStatusBar()->GetStatusText(0));
            return frame->GetUpdateSocket().GetState() == ST_IDLE;
        },
        15000));
    EXPECT_TRUE(WaitForListed(everyone, 1000)) << frame->GetPool().GetCount() << " listed";
    bool counted = false, askedAgain = false;
    for (const wxString& status : statuses) {
        counted = counted || (status.StartsWith("Scanning for devices: ") && status.Contains(" of 254 addresses asked, "));
        askedAgain = askedAgain || status.StartsWith("Scanning for devices: asking again the 251 silent addresses: ");
    }
    EXPECT_TRUE(counted);
    EXPECT_TRUE(askedAgain);

    const bxUpdateDevice* behind = Listed("10.100.0.3");
    ASSERT_NE(behind, nullptr);
    EXPECT_TRUE(behind->IsFoundThroughTarget());
    EXPECT_EQ(AddressImage(behind), bxUpdateDevice::IMAGE_WARNING);
    Listed("10.100.0.3")->SetSelected(true, true);
    ui.messages.clear();
    Command(bxFirmwareUpdateFrame::ID_FLASH);  // no file chosen: nothing is sent
    for (const wxString& message : ui.messages)
        EXPECT_FALSE(message.StartsWith("Warning: ")) << message;

    // Set IP that would take it to another subnet asks first; No sends nothing.
    dialogs.SetDialogHandler(
        [](wxDialog* dialog) { return EnterStaticSettings(dialog, "10.100.9.20", "255.255.255.0", ""); });
    ui.messages.clear();
    ui.answerYes = false;
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Set IP: " + behind->DescribeForUser() +
                                  " will probably not be reachable from this computer afterwards. Send anyway?");
    RunEventLoopFor(300);
    EXPECT_TRUE(Simulator().Received(devsim::OP_SET_IP_CONFIG).empty());
    dialogs.SetDialogHandler(nullptr);

    // The next start sweeps the stored block with its first scan.
    delete frame;
    frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(WaitForListed(everyone, 10000)) << frame->GetPool().GetCount() << " listed";
}

}  // namespace
