// A console reporter that ends the run with a table: each of the project's benchmarks beside
// its peers, as the ratio of their real times. With repetitions the medians are compared.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct RatioRow {
    std::string Label;
    std::string Ours;
    std::vector<std::string> Peers;
    // A row without a peer is held to an aim instead: its time over Items against AimSeconds
    // an item.
    double Items = 0.0;
    double AimSeconds = 0.0;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioRow> rows) : m_Rows(std::move(rows)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration) m_Times[name].push_back(seconds);
            else if (run.aggregate_name == "median") m_Medians[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (real time%s):\n", m_Medians.empty() ? "" : ", medians");
        for (const RatioRow& row : m_Rows) {
            double ours = 0.0;
            if (!Time(row.Ours, ours)) continue;
            std::printf("  %-16s %s %s", row.Label.c_str(), Short(row.Ours).c_str(), Text(ours).c_str());
            const char* sep = " =";
            for (const std::string& peer : row.Peers) {
                double theirs = 0.0;
                if (!Time(peer, theirs) || theirs <= 0.0) continue;
                std::printf("%s %.2fx %s (%s)", sep, ours / theirs, Short(peer).c_str(), Text(theirs).c_str());
                sep = ",";
            }
            if (row.Items > 0.0 && row.AimSeconds > 0.0) {
                const double each = ours / row.Items;
                std::printf("%s %s each = %.2fx the aim of %s", sep, Text(each).c_str(), each / row.AimSeconds,
                            Text(row.AimSeconds).c_str());
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    bool Time(const std::string& name, double& seconds) {
        if (auto m = m_Medians.find(name); m != m_Medians.end()) {
            seconds = m->second;
            return true;
        }
        auto t = m_Times.find(name);
        if (t == m_Times.end() || t->second.empty()) return false;
        std::vector<double>& all = t->second;
        std::sort(all.begin(), all.end());
        const size_t n = all.size();
        seconds = n % 2 == 1 ? all[n / 2] : (all[n / 2 - 1] + all[n / 2]) / 2.0;
        return true;
    }

    // The last part of a benchmark's name: the row's label already says what is measured.
    static std::string Short(const std::string& name) { return name.substr(name.rfind('/') + 1); }

    static std::string Text(double seconds) {
        char buf[32];
        if (seconds >= 1e-3) std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
        else if (seconds >= 1e-6) std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
        else std::snprintf(buf, sizeof buf, "%.3f us", seconds * 1e6);
        return buf;
    }

    std::vector<RatioRow> m_Rows;
    std::map<std::string, std::vector<double>> m_Times;
    std::map<std::string, double> m_Medians;
};

// The body of a benchmark program's main that reports with the ratio table.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioRow> rows) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(rows));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
