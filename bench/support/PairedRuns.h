#pragma once

// Our code and its reference measured in turns within one benchmark: every iteration measures
// both, the order alternating, so a busy machine slows both alike. The report gives, in one row,
// the median of our measures, the median of the reference's and the median of the per-pair ratios
// (ours over the reference: above 1 we are slower or larger).
//
// Every program reports its measures this way, so scripts/bench can print one line per measure:
// the counters ours, reference and ratio, and a label "unit|what the reference is".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class PairedRuns {
public:
    // Whether this iteration measures the reference first.
    bool ReferenceFirst() const { return ours.size() % 2 == 1; }

    void Add(double oursValue, double referenceValue)
    {
        ours.push_back(oursValue);
        reference.push_back(referenceValue);
        ratios.push_back(referenceValue > 0 ? oursValue / referenceValue : 0);
    }

    void Report(benchmark::State& state, std::string_view unit, std::string_view referenceName)
    {
        if (ours.empty())
            return;
        state.counters["ours"] = Median(ours);
        state.counters["reference"] = Median(reference);
        state.counters["ratio"] = Median(ratios);
        state.SetLabel(std::string(unit) + "|" + std::string(referenceName));
    }

private:
    static double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::vector<double> ours;
    std::vector<double> reference;
    std::vector<double> ratios;
};

// Reports one of the pairs a program measures once for all its rows (each row's loop only reads
// them), or the failure that stopped the measuring. Measures holds the pairs and an error text.
template <typename Measures>
void ReportMeasured(benchmark::State& state, const Measures& (*measured)(),
    PairedRuns Measures::*which, std::string_view unit, std::string_view referenceName)
{
    for (auto _ : state) { }
    const Measures& m = measured();
    if (!m.error.empty()) {
        state.SkipWithError(m.error.c_str());
        return;
    }
    PairedRuns runs = m.*which;
    runs.Report(state, unit, referenceName);
}

using BenchClock = std::chrono::steady_clock;

inline double MillisecondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

// Runs both sides of one pair in the order PairedRuns asks for; each returns its measure.
template <typename Ours, typename Reference>
void MeasurePair(PairedRuns& runs, Ours&& oursSide, Reference&& referenceSide)
{
    double o = 0;
    double r = 0;
    if (runs.ReferenceFirst()) {
        r = referenceSide();
        o = oursSide();
    } else {
        o = oursSide();
        r = referenceSide();
    }
    runs.Add(o, r);
}

} // namespace bench
