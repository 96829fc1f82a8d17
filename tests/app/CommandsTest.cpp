// The main window's commands as the user meets them: the exact message
// boxes, what each command sends, and what becomes of the device list.
#include "FrameFixture.h"
#include "NoDeviceCases.h"

#include "Lists/BaseListPropertyGrid.h"
#include "Lists/FilterList.h"
#include "Object/Pool.h"
#include "app/DeviceList.h"
#include "app/IPSettingsDialog.h"
#include "app/JournalDialog.h"
#include "app/MacAndSerialDialog.h"
#include "app/UpdateRecordRow.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/UpdateJournal.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <functional>

namespace {

using namespace frametest;
using bxProtocol::GetBigEndian16;
using bxProtocol::GetBigEndian32;

// Runs the main window's commands and checks their effects on four things: the message boxes, the
// datagrams, the device pool and the endpoint's state. A test opens the window, adds devices as if
// they had answered, queues the user's answers and then calls Command. The fixture records message
// boxes and file dialogs in ui, passes other dialogs to a handler and collects datagrams in the
// endpoint. Time does not pass by itself: a state is set by hand or moved on with Ticks. Records
// pile up until they are cleared, so a test with several rounds clears them in between.
constexpr long OK_BOX = wxOK | wxICON_INFORMATION;

// Adds the helpers shared by the command tests to the window fixture. A test has to call OpenIdle
// itself, so that it can prepare settings before the window exists.
class CommandsTest : public FrameTest {
protected:
    // The window after its first scan has ended, with the adapter
    // 192.168.1.10/24.
    void OpenIdle()
    {
        OpenFrame();
        // Opening the window leaves a scan running. Ending it by hand spares the ticks and is
        // needed because some commands are refused while the endpoint is busy.
        Endpoint().SetState(ST_IDLE);
    }

    // The one message box shown so far, checked whole.
    void ExpectOneMessage(const wxString& text, const wxString& caption, long style = OK_BOX,
                          wxWindow* parent = nullptr)
    {
        const std::vector<UserEvent> messages = ui.Messages();
        // Guards the index below. A failed ASSERT leaves this helper only, and the calling test
        // goes on.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[0].caption, caption);
        EXPECT_EQ(messages[0].style, style);
        EXPECT_EQ(messages[0].parent, parent);
    }

    // The Set IP dialog is answered by `answer`, which sees it as the user would.
    void AnswerIPDialog(std::function<int(bxIPSettingsDialog&)> answer)
    {
        // The handler outlives this call, so it keeps its own copy of answer. What the test's
        // lambda captures by reference must live until the command has returned.
        dialogs.SetDialogHandler([this, answer](wxDialog* dialog) {
            auto* ipDialog = dynamic_cast<bxIPSettingsDialog*>(dialog);
            // The handler is asked about other dialogs too. Those are cancelled and not counted,
            // so ipDialogsShown stands for the Set IP dialog alone.
            if (!ipDialog)
                return int(wxID_CANCEL);
            ++ipDialogsShown;
            ipDialogTitle = ipDialog->GetTitle();
            return answer(*ipDialog);
        });
    }

    void Static(bxIPSettingsDialog& dialog, const char* address, const char* mask, const char* gateway)
    {
        dialog.GetModeBox()->SetSelection(bxIPSettingsDialog::MODE_STATIC);
        // ChangeValue sets a text without sending the event that typing would cause.
        dialog.GetAddressField()->ChangeValue(address);
        dialog.GetMaskField()->ChangeValue(mask);
        dialog.GetGatewayField()->ChangeValue(gateway);
    }

    // Both are kept over several commands; a test that counts per round resets the counter itself.
    int ipDialogsShown = 0;
    wxString ipDialogTitle;
};

TEST_F(CommandsTest, ScanAsksToClearOnlyAListWithDevicesAndScansWhateverTheAnswer)
{
    OpenIdle();
    EXPECT_TRUE(Command(bxFirmwareUpdateFrame::ID_SCAN));
    EXPECT_TRUE(ui.events.empty()) << "an empty list asks nothing";
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);

    Endpoint().SetState(ST_IDLE);
    AddDevice(Ip(192, 168, 1, 50));
    AddDevice(Ip(192, 168, 1, 51));
    // The answer is queued before the command, as the question is asked while the command runs.
    ui.answers = {wxNO};
    Command(bxFirmwareUpdateFrame::ID_SCAN);
    ExpectOneMessage("Clear Device List?", "Confirm", wxYES_NO | wxICON_QUESTION, frame);
    EXPECT_EQ(frame->GetPool().GetCount(), 2u);
    EXPECT_EQ(frame->GetDeviceList()->GetListCtrl()->GetItemCount(), 2);
    // No keeps the devices but does not stop the scan.
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);

    // The scan started above is still running and has to be ended before the next round.
    Endpoint().SetState(ST_IDLE);
    ui.Clear();
    ui.answers = {wxYES};
    Command(bxFirmwareUpdateFrame::ID_SCAN);
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_TRUE(frame->GetPool().IsEmpty());
    // The pool and the visible list are separate, so both are checked to be empty.
    EXPECT_EQ(frame->GetDeviceList()->GetListCtrl()->GetItemCount(), 0);
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);
    // The command merely sets the state; the first request goes out with the next tick.
    Endpoint().Ticks(1);
    EXPECT_FALSE(Sent(bxProtocol::OP_INFO_REQUEST).empty());
}

TEST_F(CommandsTest, IdentifyAsksTheSelectedDevicesForFiveSeconds)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo{"A", "1.0", 101, 12}, true);
    AddDevice(Ip(192, 168, 1, 51), DeviceInfo{"B", "1.0", 102, 12}, false);
    Command(bxFirmwareUpdateFrame::ID_IDENTIFY);
    const auto sent = Sent(bxProtocol::OP_IDENTIFY);
    ASSERT_EQ(sent.size(), 1u);
    // The serial number shows which device was meant: 101 is the selected one, 102 must not be
    // asked. The duration follows at byte 12 in milliseconds.
    EXPECT_EQ(GetBigEndian16(&sent[0].bytes[8]), 101);
    EXPECT_EQ(GetBigEndian16(&sent[0].bytes[12]), 5000);
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(CommandsTest, CommandsWithoutSelectedDeviceSayWhatIsMissingAndDoNothingElse)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50));  // listed, not selected
    for (const NoDeviceCase& c : kNoDeviceCases) {
        SCOPED_TRACE(c.command);
        // Messages and datagrams of the previous case would otherwise be counted again.
        ui.Clear();
        Endpoint().sent.clear();
        EXPECT_TRUE(Command(c.command));
        ExpectOneMessage(c.text, c.caption);
        EXPECT_TRUE(Endpoint().sent.empty());
        EXPECT_TRUE(dialogs.OtherDialogTitles().empty());
        EXPECT_EQ(frame->GetPool().GetCount(), 1u);
    }
}

TEST_F(CommandsTest, UpdateWarnsOnceAboutUnreachableDevicesAndThenAsksForTheFile)
{
    OpenIdle();
    AddDevice(Ip(10, 0, 0, 5), DeviceInfo(), true);   // outside 192.168.1.0/24
    AddDevice(Ip(10, 0, 0, 6), DeviceInfo(), true);   // outside too: still one warning
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    // The order matters: first the warning, then the file. The warning does not stop the command,
    // and two unreachable devices cause it once.
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].text, "One or more devices probably cannot be updated. Please check the IP settings");
    EXPECT_EQ(ui.events[0].caption, "Warning");
    EXPECT_EQ(ui.events[0].style, OK_BOX);
    EXPECT_EQ(ui.events[1].kind, UserEvent::OPEN_FILE);

    // Reachable devices only: straight to the file.
    frame->GetPool().Clear(true, true, true);
    ui.Clear();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].kind, UserEvent::OPEN_FILE);
}

TEST_F(CommandsTest, SetIPOffersTheDeviceSettingsAndDynamicKeepsTheList)
{
    OpenIdle();
    DeviceInfo info;
    // Differs from the address the device answers from (.50), so the check shows that the dialog
    // offers the stored setting and not the current address.
    info.staticAddress = Ip(192, 168, 1, 77);
    info.mask = Ip(255, 255, 255, 0);
    info.gateway = Ip(192, 168, 1, 1);
    AddDevice(Ip(192, 168, 1, 50), info, true);
    AddDevice(Ip(192, 168, 1, 51), DeviceInfo{"Dimmer", "1.0", 101}, true);
    uint32_t offered[3] = {};
    // The fields are read while the dialog is open, before the mode changes. The values leave
    // through offered, as the dialog is not available after the command.
    AnswerIPDialog([&](bxIPSettingsDialog& dialog) {
        offered[0] = dialog.GetAddress();
        offered[1] = dialog.GetMask();
        offered[2] = dialog.GetGateway();
        dialog.GetModeBox()->SetSelection(bxIPSettingsDialog::MODE_DYNAMIC);
        return int(wxID_OK);
    });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    EXPECT_EQ(ipDialogTitle, "Set IP");
    EXPECT_EQ(offered[0], Ip(192, 168, 1, 77));
    EXPECT_EQ(offered[1], Ip(255, 255, 255, 0));
    EXPECT_EQ(offered[2], Ip(192, 168, 1, 1));

    const auto sent = Sent(bxProtocol::OP_SET_IP_CONFIG);
    ASSERT_FALSE(sent.empty());
    for (const auto& datagram : sent)
        EXPECT_EQ(GetBigEndian32(&datagram.bytes[14]) | GetBigEndian32(&datagram.bytes[18]) |
                      GetBigEndian32(&datagram.bytes[22]),
                  0u);
    EXPECT_EQ(frame->GetPool().GetCount(), 2u);
    EXPECT_EQ(Endpoint().GetState(), ST_IDLE) << "no new scan";
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(CommandsTest, SetIPStaticSendsConsecutiveAddressesEmptiesTheListAndScans)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo{"A", "1.0", 101, 12}, true);
    AddDevice(Ip(192, 168, 1, 51), DeviceInfo{"B", "1.0", 102, 12}, true);
    AnswerIPDialog([&](bxIPSettingsDialog& dialog) {
        Static(dialog, "192.168.1.20", "255.255.255.0", "192.168.1.1");
        return int(wxID_OK);
    });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);

    // Pairs the serial number at byte 8 with the new address at byte 14, which shows who gets
    // what.
    std::vector<std::pair<uint16_t, uint32_t>> serialAndAddress;
    for (const auto& datagram : Sent(bxProtocol::OP_SET_IP_CONFIG)) {
        serialAndAddress.emplace_back(GetBigEndian16(&datagram.bytes[8]), GetBigEndian32(&datagram.bytes[14]));
        EXPECT_EQ(GetBigEndian32(&datagram.bytes[18]), Ip(255, 255, 255, 0));
        EXPECT_EQ(GetBigEndian32(&datagram.bytes[22]), Ip(192, 168, 1, 1));
    }
    ASSERT_FALSE(serialAndAddress.empty());
    // The first selected device gets the address entered and the next one the address after it.
    // Looking at the first and last datagram leaves open how many are sent to a device.
    EXPECT_EQ(serialAndAddress.front(), std::make_pair(uint16_t(101), Ip(192, 168, 1, 20)));
    EXPECT_EQ(serialAndAddress.back(), std::make_pair(uint16_t(102), Ip(192, 168, 1, 21)));
    EXPECT_TRUE(frame->GetPool().IsEmpty());
    EXPECT_EQ(frame->GetDeviceList()->GetListCtrl()->GetItemCount(), 0);
    // Static settings empty the list and start a scan, whereas dynamic ones leave both alone.
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(CommandsTest, SetIPRefusesAStaticAddressOrMaskThatDoesNotReadAndKeepsTheList)
{
    // A mask of three parts, a mask with a part above 255, and an address without digits. One bad
    // field is enough to refuse the settings.
    const struct {
        const char* address;
        const char* mask;
    } cases[] = {{"192.168.1.20", "255.255.255"}, {"192.168.1.20", "255.255.256.0"}, {"a.b.c.d", "255.255.255.0"}};
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.mask);
        ui.Clear();
        // Set anew in each round, as the handler uses the texts of the current case.
        AnswerIPDialog([&](bxIPSettingsDialog& dialog) {
            Static(dialog, c.address, c.mask, "0.0.0.0");
            return int(wxID_OK);
        });
        Command(bxFirmwareUpdateFrame::ID_SET_IP);
        ExpectOneMessage("Invalid Address", "Warning");
        EXPECT_TRUE(Sent(bxProtocol::OP_SET_IP_CONFIG).empty());
        EXPECT_EQ(frame->GetPool().GetCount(), 1u);
        // Refused settings leave the endpoint idle, unlike a cancelled dialog, which starts a
        // scan.
        EXPECT_EQ(Endpoint().GetState(), ST_IDLE);
    }
}

TEST_F(CommandsTest, SetIPCancelledEmptiesTheListAndScansWithoutSending)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    AnswerIPDialog([](bxIPSettingsDialog&) { return int(wxID_CANCEL); });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    // Proves that the command got as far as the dialog and that the scan follows from cancelling
    // it.
    EXPECT_EQ(ipDialogsShown, 1);
    EXPECT_TRUE(Sent(bxProtocol::OP_SET_IP_CONFIG).empty());
    EXPECT_TRUE(frame->GetPool().IsEmpty());
    EXPECT_EQ(Endpoint().GetState(), ST_SCANNING);
}

// Scan after Yes and Set IP would delete the device being updated: while a
// firmware update runs they leave the list alone and say why.
TEST_F(CommandsTest, TheListIsNotEmptiedUnderARunningUpdate)
{
    OpenIdle();
    bxUpdateDevice* updated = AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    AddDevice(Ip(192, 168, 1, 51));
    // This state and one tick make the update pick the selected device. The assertion below
    // confirms it before anything is tried.
    Endpoint().SetState(ST_NEXT_DEVICE);
    Endpoint().Ticks(1);
    ASSERT_EQ(Endpoint().Updates().GetCurrentDevice(), updated);
    // Read after the tick, as the update has moved on from the state set by hand.
    const bxEndpointState state = Endpoint().GetState();
    const wxString running = "A firmware update is running: the device list cannot be changed until it has finished.";

    // If Scan still asked its question, this Yes would clear the list. The single message with the
    // caption "Scan" shows that it does not ask.
    ui.answers = {wxYES};
    Command(bxFirmwareUpdateFrame::ID_SCAN);
    ExpectOneMessage(running, "Scan");
    EXPECT_EQ(frame->GetPool().GetCount(), 2u);
    EXPECT_EQ(Endpoint().GetState(), state) << "the update goes on";

    ui.Clear();
    AnswerIPDialog([](bxIPSettingsDialog&) { return int(wxID_CANCEL); });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    ExpectOneMessage(running, "Set IP");
    // The refusal comes before the dialog, so the user does not fill it in for nothing.
    EXPECT_EQ(ipDialogsShown, 0);
    EXPECT_EQ(frame->GetPool().GetCount(), 2u);
    // The update must still hold the same object. Emptying the list would have deleted it.
    EXPECT_EQ(Endpoint().Updates().GetCurrentDevice(), updated);
}

TEST_F(CommandsTest, SetIPWhileTheEndpointIsBusySendsNothingKeepsTheListAndSaysSo)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    // One state in which the program is looking for devices and one in which it is writing to a
    // device; both must refuse.
    for (bxEndpointState busy : {ST_SCANNING, ST_SETTING_MAC}) {
        for (bool dynamic : {false, true}) {
            SCOPED_TRACE(testing::Message() << busy << (dynamic ? " dynamic" : " static"));
            ui.Clear();
            Endpoint().SetState(busy);
            AnswerIPDialog([&](bxIPSettingsDialog& dialog) {
                Static(dialog, "192.168.1.20", "255.255.255.0", "0.0.0.0");
                // Has to follow Static, which selects the static mode itself.
                if (dynamic)
                    dialog.GetModeBox()->SetSelection(bxIPSettingsDialog::MODE_DYNAMIC);
                return int(wxID_OK);
            });
            Command(bxFirmwareUpdateFrame::ID_SET_IP);
            ExpectOneMessage("Set IP was not sent: the program is busy. Try again in a moment.", "Set IP");
            EXPECT_TRUE(Sent(bxProtocol::OP_SET_IP_CONFIG).empty());
            EXPECT_EQ(frame->GetPool().GetCount(), 1u);
            // The refused command must not disturb what the endpoint is doing.
            EXPECT_EQ(Endpoint().GetState(), busy);
        }
    }
}

TEST_F(CommandsTest, SetIPRefusesDevicesThatShareSerialNumberAndPlatform)
{
    // Only the pair counts: serial 100 with platform 12 clashes with the first device, while
    // another platform or another serial number does not.
    const struct {
        uint16_t serial, platform;
        bool refused;
    } cases[] = {{100, 12, true}, {0xFFFF, 12, true}, {100, 13, false}, {101, 12, false}};
    OpenIdle();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.serial << " " << c.platform);
        ui.Clear();
        ipDialogsShown = 0;
        frame->GetPool().Clear(true, true, true);
        AddDevice(Ip(192, 168, 1, 50), DeviceInfo{"Dimmer", "1.0", 100, 12}, true);
        // Not selected, and still part of the clash: the check covers the listed devices and not
        // just the chosen ones.
        AddDevice(Ip(192, 168, 1, 51), DeviceInfo{"Spot", "1.0", c.serial, c.platform}, false);
        // The address is already listed, so this renews the first device with serial 0xFFFF and
        // adds no third one, as the count of 2 below confirms. Both devices then share 0xFFFF.
        if (c.serial == 0xFFFF)
            AddDevice(Ip(192, 168, 1, 50), DeviceInfo{"Dimmer", "1.0", 0xFFFF, 12}, true);
        AnswerIPDialog([](bxIPSettingsDialog&) { return int(wxID_CANCEL); });
        Command(bxFirmwareUpdateFrame::ID_SET_IP);
        if (c.refused) {
            ExpectOneMessage("Dimmer (192.168.1.50) and Spot (192.168.1.51) have the same serial number and platform: "
                             "give them serial numbers first.",
                             "Set IP");
            EXPECT_EQ(ipDialogsShown, 0);
            EXPECT_EQ(frame->GetPool().GetCount(), 2u);
        } else {
            EXPECT_TRUE(ui.events.empty());
            EXPECT_EQ(ipDialogsShown, 1);
        }
        // A cancelled dialog has started a scan, which would make the next round's command meet a
        // busy endpoint.
        Endpoint().SetState(ST_IDLE);
    }
}

TEST_F(CommandsTest, ChoosingAnInterfaceDuringAnUpdateKeepsTheSocket)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    Endpoint().SetState(ST_WRITING);
    // A copy taken beforehand, so that a change of the interfaces would show in the comparison
    // below.
    const std::vector<uint32_t> broadcasts = Endpoint().GetInterfaces().broadcasts;
    wxCommandEvent chosen(bxEVT_INTERFACE_SELECTED);
    // The event goes straight to the window, as if the interface list had sent it.
    frame->GetEventHandler()->ProcessEvent(chosen);
    ExpectOneMessage("A firmware update is running: the interface can be changed when it has finished.",
                     "Select Interface");
    EXPECT_EQ(Endpoint().GetInterfaces().broadcasts, broadcasts);
    EXPECT_EQ(Endpoint().GetState(), ST_WRITING);
}

TEST_F(CommandsTest, ExitDuringAnUpdateAsksFirstAndNoIsTheDefault)
{
    OpenIdle();
    const wxString question = "A firmware update is running. Quitting now can leave the device without working "
                              "firmware. Quit anyway?";
    // The state alone makes the window believe in a running update; no device is needed.
    Endpoint().SetState(ST_ERASING);
    Command(bxFirmwareUpdateFrame::ID_EXIT);
    ExpectOneMessage(question, "Exit", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, frame);
    // A closed wxWidgets window is deleted later and not at once. Being scheduled for deletion is
    // therefore the sign that it was closed.
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_EQ(Endpoint().GetState(), ST_ERASING);

    // Without an update nothing is asked.
    Endpoint().SetState(ST_IDLE);
    ui.Clear();
    // Closes by the event of the close box instead of the Exit command, so both ways are covered.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW);
    close.SetCanVeto(true);
    close.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(ui.events.empty());
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    // The old window is on its way out, and the fixture must let go of it before the next OpenIdle
    // creates another.
    ForgetDestroyedFrame();

    OpenIdle();
    // Waiting for the settings still counts as part of an update, so the question must come here
    // too.
    Endpoint().SetState(ST_WAITING_FOR_SETTINGS);
    ui.answers = {wxYES};
    Command(bxFirmwareUpdateFrame::ID_EXIT);
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    ForgetDestroyedFrame();
}

TEST_F(CommandsTest, CommandsThatReachADeviceByItsAddressRefuseAnAddressTwoDevicesAnswerFrom)
{
    OpenIdle();
    bxUpdateDevice* device = AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    // A second reply from the same IP address with another MAC. Byte 31 is the last one of the
    // MAC, which the message shows as 99.
    std::vector<uint8_t> second = InfoReply(DeviceInfo{"Other", "1.0", 555});
    second[31] = 0x99;
    Deliver(second, Ip(192, 168, 1, 50));
    // Needed before the message can be checked: the conflict is kept at the device listed first,
    // whose MAC the text names first.
    ASSERT_TRUE(device->HasAddressConflict());
    const wxString conflict = "Two devices answer from 192.168.1.50 (MAC " + device->GetMacText() +
                              " and 00:00:00:00:00:99): give them different addresses with Set IP before updating "
                              "them.";
    // The user is told as soon as the reply arrives. The commands below repeat the text under
    // their own caption.
    ExpectOneMessage(conflict, "Message");

    const struct {
        int command;
        const char* caption;
    } cases[] = {{bxFirmwareUpdateFrame::ID_FLASH, "Flash Firmware"},
                 {bxFirmwareUpdateFrame::ID_MAC_SERIAL, "Message"},
                 {bxFirmwareUpdateFrame::ID_SCREENSHOT, "Screenshot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ui.Clear();
        Endpoint().sent.clear();
        Command(c.command);
        ExpectOneMessage(conflict, c.caption);
        // Neither a datagram nor a dialog: the refusal comes before the command does anything.
        EXPECT_TRUE(Endpoint().sent.empty());
        EXPECT_TRUE(dialogs.OtherDialogTitles().empty());
        EXPECT_EQ(Endpoint().GetState(), ST_IDLE);
    }
    // Set IP is the way out.
    ui.Clear();
    AnswerIPDialog([](bxIPSettingsDialog&) { return int(wxID_CANCEL); });
    Command(bxFirmwareUpdateFrame::ID_SET_IP);
    EXPECT_EQ(ipDialogsShown, 1);
}

// The firmware file dialog offers how many devices are updated at once; the
// choice is kept in the settings and proposed again.
TEST_F(CommandsTest, UpdateKeepsTheNumberOfDevicesUpdatedAtOnce)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    ui.parallelChoice = 8;
    Command(bxFirmwareUpdateFrame::ID_FLASH);  // cancelled: no file
    // The number is kept although no file was chosen.
    EXPECT_EQ(Endpoint().Updates().GetParallelTransfers(), 8);
    ui.parallelChoice = 0;
    Command(bxFirmwareUpdateFrame::ID_FLASH);
    // The first dialog proposes 1, as nothing was stored yet, and the second the 8 chosen before.
    EXPECT_EQ(ui.parallelProposals, (std::vector<int>{1, 8}));
    wxConfig settings("Torvane_Firmware_Update_Settings", wxEmptyString, wxEmptyString, wxEmptyString,
                      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    // Read through a settings object of its own, so the value must have been stored. A missing
    // entry would give 0.
    EXPECT_EQ(settings.ReadLong("ParallelUpdates", 0), 8);
}

// Adds a MAC file and a dialog handler that accepts the proposed serial number. Both are ready
// before a test opens the window, as the constructor runs first.
class MacSerialCommandTest : public CommandsTest {
protected:
    MacSerialCommandTest()
    {
        const wxString path = home.Path() + "/macaddress.txt";
        wxFFile file(path, "wb");
        // Each line ends with the platform. The hexadecimal number is where its MAC addresses
        // begin: serial 1 on platform 12 gets 2A0001, on platform 7 it gets 100001.
        file.Write(wxString("macitem = \"Controller\", 2A0000, 1, 500, 12\n"
                            "macitem = \"Node\", 100000, 1, 500, 7\n"));
        file.Close();
        wxConfig settings("Torvane_Firmware_Update_Settings", wxEmptyString, wxEmptyString, wxEmptyString,
                          wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
        settings.Write("MAC_File", path);
        dialogs.SetDialogHandler([this](wxDialog* dialog) {
            auto* macDialog = dynamic_cast<bxMacAndSerialDialog*>(dialog);
            if (!macDialog)
                return int(wxID_CANCEL);
            // Notes what the dialog proposes and accepts it unchanged, so the numbers sent later
            // are the proposals.
            proposals.push_back(macDialog->GetSerial());
            titles.push_back(macDialog->GetTitle());
            return int(wxID_OK);
        });
    }

    // Selects a device of the platform, runs the command and lets the
    // device confirm; returns the MAC bytes 3-5 and serial it was sent.
    std::pair<uint32_t, uint16_t> AssignTo(uint32_t address, uint16_t platform)
    {
        DeviceInfo info;
        info.platform = platform;
        AddDevice(address, info, true);
        // What was sent for earlier devices is dropped, so that the count of 1 below belongs to
        // this command.
        Endpoint().sent.clear();
        // Keeps what the command prints out of the test's own output; the text is not checked.
        testing::internal::CaptureStdout();
        Command(bxFirmwareUpdateFrame::ID_MAC_SERIAL);
        testing::internal::GetCapturedStdout();
        const auto sent = Sent(bxProtocol::OP_SET_MAC_SERIAL);
        EXPECT_EQ(sent.size(), 1u);
        // The EXPECT above does not end the function, so an empty list has to be caught before its
        // first entry is read.
        if (sent.empty())
            return {0, 0};
        // The datagram goes to the device's own address, not to a broadcast address.
        EXPECT_EQ(sent[0].host, bxProtocol::FormatAddress(address));
        // A header without further data is enough as a confirmation. Until it arrives the
        // assignment is not finished.
        std::vector<uint8_t> confirmation(8);
        bxProtocol::PutHeader(confirmation.data(), bxProtocol::OP_SET_MAC_SERIAL_OK);
        Deliver(confirmation, address);
        Endpoint().SetState(ST_IDLE);  // the rescan that follows the confirmation
        const uint8_t* mac = &sent[0].bytes[bxProtocol::SET_MAC_OFFSET];
        // Joins the last three bytes of the MAC, high byte first: 2A 00 01 becomes 0x2A0001. The
        // serial number is read from byte 78.
        return {uint32_t(mac[3]) << 16 | mac[4] << 8 | mac[5], GetBigEndian16(&sent[0].bytes[78])};
    }

    std::vector<uint16_t> proposals;
    std::vector<wxString> titles;
};

TEST_F(MacSerialCommandTest, ProposesTheNextSerialOfThePlatformAndStartsAgainForAnother)
{
    OpenIdle();
    EXPECT_EQ(AssignTo(Ip(192, 168, 1, 50), 12), std::make_pair(0x2A0001u, uint16_t(1)));
    EXPECT_TRUE(frame->GetPool().IsEmpty()) << "a confirmed assignment lists the devices afresh";
    // The confirmed serial 1 is used up, so the next device of the platform is offered 2, and its
    // MAC moves on by one as well.
    EXPECT_EQ(AssignTo(Ip(192, 168, 1, 51), 12), std::make_pair(0x2A0002u, uint16_t(2)));
    // Platforms count separately: the first device of platform 7 begins at 1 with its own MAC
    // range.
    EXPECT_EQ(AssignTo(Ip(192, 168, 1, 52), 7), std::make_pair(0x100001u, uint16_t(1)));
    EXPECT_EQ(proposals, (std::vector<uint16_t>{1, 2, 1}));
    EXPECT_EQ(titles[0], "Set MAC Address and Serial");
    EXPECT_EQ(Endpoint().Commands().NextSerialFor(7), 2u);
    for (const UserEvent& message : ui.Messages())
        EXPECT_EQ(message.text, "MAC And Serial Succesfully set!");
}

TEST_F(MacSerialCommandTest, ClosingTheDialogSendsNothing)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    // Replaces the fixture's handler, which would accept the dialog.
    dialogs.SetDialogHandler([](wxDialog* dialog) {
        dialog->Close();  // the close box
        return int(wxID_CANCEL);
    });
    testing::internal::CaptureStdout();
    Command(bxFirmwareUpdateFrame::ID_MAC_SERIAL);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Sent(bxProtocol::OP_SET_MAC_SERIAL).empty());
    // A dialog that was closed uses up no serial number; the next one proposes 1 again.
    EXPECT_EQ(Endpoint().Commands().NextSerialFor(12), 1u);
}

TEST_F(MacSerialCommandTest, DuringAnUpdateNothingIsSentAndTheUserIsTold)
{
    OpenIdle();
    bxUpdateDevice* updated = AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    Endpoint().SetState(ST_NEXT_DEVICE);
    Endpoint().Ticks(1);
    ASSERT_EQ(Endpoint().Updates().GetCurrentDevice(), updated);
    // Drops the datagrams of the update itself, so that what is found below comes from the
    // command.
    Endpoint().sent.clear();
    testing::internal::CaptureStdout();
    Command(bxFirmwareUpdateFrame::ID_MAC_SERIAL);
    testing::internal::GetCapturedStdout();
    // Here the dialog does open and the refusal follows after OK, unlike Set IP, which refuses
    // before its dialog.
    EXPECT_EQ(proposals.size(), 1u);
    EXPECT_TRUE(Sent(bxProtocol::OP_SET_MAC_SERIAL).empty());
    ExpectOneMessage("The MAC address and serial were not sent: the device has no known IP address or a firmware "
                     "update is running.",
                     "Message");
}

// The dialog runs the event loop: a confirmation of an earlier assignment
// can empty the list meanwhile, deleting the device the dialog was opened for.
TEST_F(MacSerialCommandTest, ADeviceGoneWhileTheDialogWasOpenIsNotSentToAndTheUserLearnsWhy)
{
    OpenIdle();
    AddDevice(Ip(192, 168, 1, 50), DeviceInfo(), true);
    dialogs.SetDialogHandler([this](wxDialog*) {
        // Deletes the device while the command waits for the dialog, and OK is answered all the
        // same. A pointer taken before the dialog is then invalid, so the command has to look the
        // device up again.
        frame->GetPool().Clear(true, true, true);
        return int(wxID_OK);
    });
    testing::internal::CaptureStdout();
    Command(bxFirmwareUpdateFrame::ID_MAC_SERIAL);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Sent(bxProtocol::OP_SET_MAC_SERIAL).empty());
    ExpectOneMessage("The device is no longer listed. Please scan and select it again.", "Message");
}

// "Update Journal..." lists the journal's records newest first, in a list the
// filter field narrows, and says what it had to skip.
TEST_F(CommandsTest, UpdateJournalListsTheRecordsNewestFirstAndFilters)
{
    // On Windows the journal lives under LOCALAPPDATA: the test's home stands
    // for it while the window is open (elsewhere the home's XDG_STATE_HOME does).
    wxString oldLocal;
    // Tells a variable that was not set from one that was empty, so the old state can be restored
    // exactly.
    const bool hadLocal = wxGetEnv("LOCALAPPDATA", &oldLocal);
    wxSetEnv("LOCALAPPDATA", home.Path());
    struct Restore {
        bool had;
        wxString value;
        // Runs on every way out of the test, also when an ASSERT ends it early. Otherwise later
        // tests would see the changed folder.
        ~Restore() { had ? wxSetEnv("LOCALAPPDATA", value) : wxUnsetEnv("LOCALAPPDATA"); }
    } restore{hadLocal, oldLocal};
    OpenIdle();
    const wxString path = wxString::FromUTF8(bxUpdateJournal::DefaultPath().c_str());
    // Stops the test before it could write into the journal of the person running it.
    ASSERT_TRUE(path.StartsWith(home.Path())) << path;  // the test's own home
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    std::string text;
    const char* names[] = {"Dimmer", "Panel", "Moving Head 17"};
    // The records are one minute apart and written oldest first, so the expected order of the rows
    // is the reverse of the file. The middle one is the single failure, which the filter has to
    // find.
    for (int i = 0; i < 3; ++i) {
        bxUpdateRecord record;
        record.name = names[i];
        record.addressText = wxString::Format("10.77.0.%d", 10 + i);
        record.startedMs = 1797465600000 + i * 60000;
        record.outcome = i == 1 ? bxUpdateOutcome::Failed : bxUpdateOutcome::Updated;
        record.message = i == 1 ? "unable to write to the device" : "";
        text += bxUpdateJournal::LineOf(record, "desk", "tech", "nfu 1.5");
    }
    text += "{\"started\": \"2026-";  // cut off
    // The temporary file object closes at the end of this statement, so the text is complete on
    // disk before the window reads it.
    wxFFile(path, "wb").Write(text);

    std::vector<wxString> rows, filtered;
    wxString notes;
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        auto* journal = dynamic_cast<bxJournalDialog*>(dialog);
        if (!journal)
            return int(wxID_CANCEL);
        // Notes and rows are copied here because the dialog exists only while the handler runs.
        for (const std::string& note : journal->GetNotes())
            notes += wxString::FromUTF8(note.c_str());
        wxListCtrl* list = journal->GetList()->GetListCtrl();
        for (long row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(list->GetItemText(row, bxUpdateRecordRow::NAME));
        // Applied after the full list was read. It acts on the open list at once, so the same
        // control is read a second time.
        journal->GetList()->GetFilterField()->ApplyHistoryEntry("result=failed");
        for (long row = 0; row < list->GetItemCount(); ++row)
            filtered.push_back(list->GetItemText(row, bxUpdateRecordRow::NAME));
        return int(wxID_CLOSE);
    });
    ASSERT_TRUE(Command(bxFirmwareUpdateFrame::ID_JOURNAL));
    EXPECT_EQ(rows, (std::vector<wxString>{"Moving Head 17", "Panel", "Dimmer"}));
    // The filter matches the outcome and not the name, and "Panel" is the one record that failed.
    EXPECT_EQ(filtered, std::vector<wxString>{"Panel"});
    EXPECT_TRUE(notes.Contains("line 4")) << notes;
    EXPECT_TRUE(notes.Contains("cut off")) << notes;
}

}  // namespace
