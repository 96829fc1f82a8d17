// Speed of the filter list with 2,000 objects, each case measured beside a
// bare wxListCtrl (same style, same columns) filled with the same rows:
//   - adding the objects one by one to the pool with notification;
//   - rebuilding the rows after a change of the filter text;
// and how an update run weighs on the window: a click on a row (its
// selection handled) and a filter change while 64 rows' "Update" texts
// change (what a run at 64 devices at once brings every 100 ms), beside the
// same without a run, and what one such refresh costs.
// Run it through scripts/isolated (it needs a display).
#include "Lists/FilterList.h"
#include "Object/Pool.h"
#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"
#include "support/ToolkitSession.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 2000;
constexpr long kStyle = wxLC_REPORT | wxBORDER_NONE | wxLC_SORT_ASCENDING;

class Device : public bxObjectWithProperties {
public:
    explicit Device(int n, int count = kObjects)
        : m_Generic(this, "Generic"),
          m_Name(this, "Name", wxPG_LABEL, 0x41, wxString::Format("device %05d", (n * 7919) % count)),
          m_Firmware(this, "Firmware", wxPG_LABEL, 0x41, wxString::Format("1.%d", n % 9)),
          m_Address(this, "IP Address", wxPG_LABEL, 0x41,
                    wxString::Format("%d.0.%d.%d", n % 5 ? 192 : 10, n / 250, n % 250)),
          m_Serial(this, "Serial Nr", wxPG_LABEL, 0x41, 100000 + n),
          m_Update(this, "Update", wxPG_LABEL, 0x41, wxString())
    {
        AddProperty(&m_Generic);
        AddProperty(&m_Name);
        AddProperty(&m_Firmware);
        AddProperty(&m_Address);
        AddProperty(&m_Serial);
        AddProperty(&m_Update);
    }
    void GetListItem(const wxString& label, wxListItem& item) const override
    {
        bxObjectWithProperties::GetListItem(label, item);
        if (label == "GenericIP Address")
            item.SetImage(m_Address.GetValue().StartsWith("10.") ? 0 : 1);
        else if (label == "GenericName")
            item.SetImage(1);
    }

    bxCategoryProperty m_Generic;
    bxStringProperty m_Name;
    bxStringProperty m_Firmware;
    bxStringProperty m_Address;
    bxUIntProperty m_Serial;
    bxStringProperty m_Update;
};

struct Rows {
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::vector<wxString>> texts;  // the same rows for the bare control
    const std::vector<wxString> titles{"Name", "Firmware", "IP Address", "Serial Nr", "Update"};

    explicit Rows(int count = kObjects)
    {
        for (int n = 0; n < count; ++n) {
            devices.push_back(std::make_unique<Device>(n, count));
            const Device& d = *devices.back();
            texts.push_back({d.m_Name.GetValue(), d.m_Firmware.GetValue(), d.m_Address.GetValue(),
                             d.m_Serial.GetValueString(), wxString()});
        }
    }
};

Rows& TheRows()
{
    static Rows rows;
    return rows;
}

// An installation's worth, as a scan through targets lists it.
constexpr int kInstallation = 10000;

Rows& InstallationRows()
{
    static Rows rows(kInstallation);
    return rows;
}

wxFrame* NewFrame() { return new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600)); }

// --- Ours ---

struct Ours {
    wxFrame* frame = NewFrame();
    bxPool pool;
    bxFilterList* list;

    explicit Ours(int capacity = kObjects + 1) : pool(capacity)
    {
        list = new bxFilterList(frame, wxID_ANY, &pool, nullptr, "Devices");
        Device prototype(0);
        list->SetColumnsFromObject(&prototype);
        frame->Show();
        nfutest::RunEventLoopFor(30);
    }
    ~Ours()
    {
        delete frame;
        pool.RemoveAllEventHandlers();
        pool.Clear(false, false, false);
    }
    void Refilter(const wxString& text)
    {
        bxFilterComboCtrl* field = list->GetFilterField();
        field->GetTextField()->ChangeValue(text);
        field->GetTextField()->SetInsertionPointEnd();
        wxCommandEvent refresh(wxEVT_BUTTON, bxFilterComboCtrl::ID_REFRESH_BUTTON);
        field->GetRefreshButton()->GetEventHandler()->ProcessEvent(refresh);
    }
};

void FilterList_AddOneByOne(benchmark::State& state)
{
    Rows& rows = TheRows();
    Ours ours;
    for (auto _ : state) {
        for (auto& device : rows.devices)
            ours.pool.Add(device.get(), true);
        state.PauseTiming();
        if (ours.list->GetListCtrl()->GetItemCount() != kObjects)
            state.SkipWithError("rows missing");
        ours.pool.Clear(true, false, false);
        state.ResumeTiming();
    }
}

void FilterList_RebuildAfterFilterChange(benchmark::State& state)
{
    Rows& rows = TheRows();
    Ours ours;
    for (auto& device : rows.devices)
        ours.pool.Add(device.get(), true);
    bool flip = false;
    for (auto _ : state) {
        // Both filters let every object pass: each rebuild shows 2,000 rows.
        ours.Refilter(flip ? "Firmware=1." : "");
        flip = !flip;
    }
    if (ours.list->GetListCtrl()->GetItemCount() != kObjects)
        state.SkipWithError("rows missing");
}

// --- An update run beside the clicks ---

constexpr int kRunning = 64;  // devices updated at once

// One refresh of the "Update" column as a run brings it: 64 texts changed,
// each with its notification, and the events and the idle time that follow
// handled (the control lays its rows out anew there, as after a timer event).
void RefreshRunningStates(Ours& ours, Rows& rows, int round)
{
    for (int n = 0; n < kRunning; ++n) {
        Device& device = *rows.devices[size_t(n) * (kObjects / kRunning)];
        device.m_Update.SetValue(wxString::Format("writing %d%%", (round + n) % 100));
        device.SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    ours.frame->Update();  // painted, as between two timer events
}

// A click on a row: the row selected, the selection event the control sends
// handled by the list (the object selected, the others deselected), and the
// answer painted as the user sees it: the control paints nothing while its
// layout is dirty and lays it out in idle time, so the idle time belongs to
// the click (without it a click after a click painted nothing at all).
void ClickRow(Ours& ours, long row)
{
    wxListCtrl* list = ours.list->GetListCtrl();
    for (long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); selected != -1;
         selected = list->GetNextItem(selected, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        list->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent click(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    click.SetEventObject(list);
    click.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(click);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    ours.frame->Update();  // the answer painted
}

// The click alone is timed; with a run, one refresh of the running rows
// comes before each click (untimed: FilterList_RunRefresh times it).
// Clicked back to back (second argument 0) the control's and the model's
// memory stays in the processor's caches from one click to the next, which
// no person's clicking allows; spaced (1) a pause of 20 ms comes before each
// click, with and without the run, as between a person's clicks.
void FilterList_Click(benchmark::State& state)
{
    const bool running = state.range(0) != 0;
    const bool spaced = state.range(1) != 0;
    Rows& rows = TheRows();
    Ours ours;
    for (auto& device : rows.devices)
        ours.pool.Add(device.get(), true);
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (running)
            RefreshRunningStates(ours, rows, round);
        if (spaced)
            wxMilliSleep(20);
        const auto start = std::chrono::steady_clock::now();
        ClickRow(ours, (round * 37) % kObjects);  // another row each time
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(std::string(running ? "during a run of 64" : "no run") + (spaced ? ", spaced" : ", back to back"));
}

void FilterList_FilterChange(benchmark::State& state)
{
    const bool running = state.range(0) != 0;
    Rows& rows = TheRows();
    Ours ours;
    for (auto& device : rows.devices)
        ours.pool.Add(device.get(), true);
    bool flip = false;
    int round = 0;
    for (auto _ : state) {
        if (running)
            RefreshRunningStates(ours, rows, ++round);
        const auto start = std::chrono::steady_clock::now();
        ours.Refilter(flip ? "Firmware=1." : "");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        flip = !flip;
    }
    state.SetLabel(running ? "during a run of 64" : "no run");
}

// What a run takes of the window every 100 ms: one refresh of 64 rows. A
// click that comes while it is handled waits for it.
void FilterList_RunRefresh(benchmark::State& state)
{
    Rows& rows = TheRows();
    Ours ours;
    for (auto& device : rows.devices)
        ours.pool.Add(device.get(), true);
    int round = 0;
    for (auto _ : state)
        RefreshRunningStates(ours, rows, ++round);
}

// --- Ten thousand rows ---

// Each timed with the idle time and the paint that follow, as the user sees
// the answer.
void ShowAnswer(Ours& ours)
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    ours.frame->Update();
}

void FilterList_Installation_Sort(benchmark::State& state)
{
    Rows& rows = InstallationRows();
    Ours ours(kInstallation + 1);
    for (auto& device : rows.devices)
        ours.pool.Add(device.get(), true);
    ShowAnswer(ours);
    const int column = int(state.range(0));
    bool ascending = false;
    for (auto _ : state) {
        ours.list->GetListCtrl()->SortByColumn(column, ascending);
        ShowAnswer(ours);
        ascending = !ascending;
    }
    if (ours.list->GetListCtrl()->GetItemCount() != kInstallation)
        state.SkipWithError("rows missing");
    state.SetLabel(column == 0 ? "by name" : "by address");
}

void FilterList_Installation_Filter(benchmark::State& state)
{
    Rows& rows = InstallationRows();
    Ours ours(kInstallation + 1);
    for (auto& device : rows.devices)
        ours.pool.Add(device.get(), true);
    ShowAnswer(ours);
    bool narrow = true;
    for (auto _ : state) {
        // A ninth of the rows, then all of them again.
        ours.Refilter(narrow ? "Firmware=1.3" : "");
        ShowAnswer(ours);
        narrow = !narrow;
    }
}

void FilterList_Installation_Listed(benchmark::State& state)
{
    Rows& rows = InstallationRows();
    Ours ours(kInstallation + 1);
    for (auto _ : state) {
        for (auto& device : rows.devices)
            ours.pool.Add(device.get(), true);
        ShowAnswer(ours);
        state.PauseTiming();
        if (ours.list->GetListCtrl()->GetItemCount() != kInstallation)
            state.SkipWithError("rows missing");
        ours.pool.Clear(true, false, false);
        state.ResumeTiming();
    }
}

// --- The bare control ---

struct Bare {
    wxFrame* frame = NewFrame();
    wxListCtrl* list;

    Bare()
    {
        list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, kStyle);
        for (size_t c = 0; c < TheRows().titles.size(); ++c)
            list->InsertColumn(c, TheRows().titles[c], wxLIST_FORMAT_LEFT, 120);
        frame->Show();
        nfutest::RunEventLoopFor(30);
    }
    ~Bare() { delete frame; }
    void Fill()
    {
        Rows& rows = TheRows();
        for (int n = 0; n < kObjects; ++n) {
            const long row = list->InsertItem(list->GetItemCount(), rows.texts[n][0], 1);
            for (size_t c = 1; c < rows.texts[n].size(); ++c)
                list->SetItem(row, c, rows.texts[n][c]);
            list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(rows.devices[n].get()));
        }
    }
};

void BareListCtrl_AddOneByOne(benchmark::State& state)
{
    Bare bare;
    for (auto _ : state) {
        bare.Fill();
        state.PauseTiming();
        bare.list->DeleteAllItems();
        state.ResumeTiming();
    }
}

void BareListCtrl_RebuildAfterFilterChange(benchmark::State& state)
{
    Bare bare;
    bare.Fill();
    for (auto _ : state) {
        bare.list->DeleteAllItems();
        bare.Fill();
    }
}

BENCHMARK(BareListCtrl_AddOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterList_AddOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BareListCtrl_RebuildAfterFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterList_RebuildAfterFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterList_Click)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterList_FilterChange)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FilterList_RunRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(FilterList_Installation_Sort)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterList_Installation_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterList_Installation_Listed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    nfutest::ToolkitSession session(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
