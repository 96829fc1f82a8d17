// How the object model scales with a long device list: filtering a pool by
// a two-term filter over four columns, and filling a pool whose listener
// hears every addition. Both should grow linearly with the number of objects.
#include "Object/Pool.h"
#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"

#include <benchmark/benchmark.h>
#include <wx/event.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Shaped like the device record: four list columns and a hidden number.
class Device : public bxObjectWithProperties {
public:
    explicit Device(int i)
        : m_Generic(this, "Generic"),
          m_Name(this, "Name", wxPG_LABEL, 0x41, wxString::Format("Lamp %d", i)),
          m_Firmware(this, "Firmware", wxPG_LABEL, 0x41, wxString::Format("1.%d", i % 7)),
          m_Address(this, "IP Address", wxPG_LABEL, 0x41,
                    wxString::Format("10.%d.%d.%d", i / 65536 % 256, i / 256 % 256, i % 256)),
          m_Serial(this, "Serial Nr", wxPG_LABEL, 0x41, wxString::Format("%d", 1000 + i)),
          m_Platform(this, "Platform", wxPG_LABEL, 0x03, static_cast<uint32_t>(i % 3))
    {
        AddProperty(&m_Generic);
        AddProperty(&m_Name);
        AddProperty(&m_Firmware);
        AddProperty(&m_Address);
        AddProperty(&m_Serial);
        AddProperty(&m_Platform);
    }

private:
    bxCategoryProperty m_Generic;
    bxStringProperty m_Name;
    bxStringProperty m_Firmware;
    bxStringProperty m_Address;
    bxStringProperty m_Serial;
    bxUIntProperty m_Platform;
};

std::vector<std::unique_ptr<Device>> MakeDevices(int count)
{
    std::vector<std::unique_ptr<Device>> devices;
    devices.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        devices.push_back(std::make_unique<Device>(i));
    return devices;
}

// A list view's share of the work: it hears each addition.
class CountingListener : public wxEvtHandler {
public:
    CountingListener() { Bind(bxEVT_POOL, [this](wxCommandEvent&) { ++heard; }); }
    long heard = 0;
};

void FilterPool(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto devices = MakeDevices(count);
    bxPool pool(count);
    for (const auto& device : devices)
        pool.Add(device.get(), false);
    bxObjectFilter filter(&pool.GetObjects());
    for (const char* title : {"Name", "Firmware", "IP Address", "Serial Nr"})
        filter.AddColumn(title, wxString("Generic") + title);

    size_t passed = 0;
    for (auto _ : state) {
        // A title term and a bare term that searches every column.
        passed = filter.Filter("firmware=1.3, 7")->GetCount();
        benchmark::DoNotOptimize(passed);
    }
    state.counters["passed"] = static_cast<double>(passed);
    state.SetItemsProcessed(state.iterations() * count);
}

void AddToPool(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto devices = MakeDevices(count);
    // As in the program: one pool that lives on, emptied before every scan.
    CountingListener listener;
    bxPool pool(count);
    pool.AddEventHandler(&listener);
    for (auto _ : state) {
        for (const auto& device : devices)
            pool.Add(device.get(), true);
        benchmark::DoNotOptimize(listener.heard);
        state.PauseTiming();  // emptying the pool is not what is measured
        pool.Clear(false);
        state.ResumeTiming();
    }
    pool.RemoveEventHandler(&listener);
    state.SetItemsProcessed(state.iterations() * count);
}

// The machine is shared: other work only ever adds time, so the fastest of
// several repetitions is the figure to compare (printed as "_min").
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

}  // namespace

BENCHMARK(FilterPool)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(AddToPool)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly(true);
