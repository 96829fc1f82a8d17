// The main of every benchmark program: the toolkit's base is started (model
// objects use its strings and events; no window is opened), then Google
// Benchmark runs the registered benchmarks with the command-line flags.
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv)
{
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "cannot start the toolkit\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
