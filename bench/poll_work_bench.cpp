// The core's share of a poll on a body the station simulator served: the reader, the
// freshness check, the tooltip and the alert rules; and inih parsing the same body and keeping
// the same seven keys, as the yardstick of what reading such a text has to cost.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <stdlib.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/alert_rules.h"
#include "core/live_data.h"
#include "core/monitor_state.h"
#include "core/status_display.h"

namespace {

std::string ReadBody() {
    const char* path = std::getenv("ZEPHRA_BENCH_BODY_FILE");
    std::ifstream file(path != nullptr ? path : ZEPHRA_BENCH_BODY, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

const std::string& Body() {
    static const std::string body = ReadBody();
    return body;
}

// The zones of the benchmarks' argument: one without daylight saving, one with, and one whose
// rules glibc searches far for a change.
const char* ZoneName(std::int64_t index) {
    static const char* const zones[] = {"UTC0", "Europe/Berlin", "Asia/Tokyo"};
    return zones[index];
}

void UseZone(benchmark::State& state) {
    const char* zone = ZoneName(state.range(0));
    ::setenv("TZ", zone, 1);
    ::tzset();
    state.SetLabel(zone);
}

// A clock a minute after the body's reading, so that the check takes its fresh path.
std::int64_t NowForBody() {
    zephra::WindState reading;
    zephra::ReadLiveDataText(Body(), reading);
    return zephra::ReadingTime(reading.date, reading.time) + 60;
}

class RecordingOutputs : public zephra::AlertOutputs {
  public:
    void ShowTrayIcon(int iconId, const zephra::StatusText& tip) override {
        last_ += iconId + static_cast<int>(tip.Size());
    }
    void StartFlashTimer() override { ++last_; }
    void StopFlashTimer() override { --last_; }
    void PlayAlertSound(const std::string& sound, std::uint32_t flags) override {
        last_ += static_cast<int>(sound.size() + flags);
    }
    int Last() const { return last_; }

  private:
    int last_ = 0;
};

void BM_PollWork(benchmark::State& state) {
    UseZone(state);
    const std::int64_t now = NowForBody();
    zephra::MonitorRecords records;
    RecordingOutputs outputs;
    for (auto _ : state) {
        zephra::ReadLiveDataText(Body(), records.state);
        if (!zephra::IsReadingFresh(records.state, records.settings, now)) {
            zephra::MoveReadingAside(records.state);
        }
        zephra::EvaluateAlerts(records, outputs);
        zephra::StatusText tip = zephra::BuildStatusText(records.state);
        benchmark::DoNotOptimize(tip);
    }
    benchmark::DoNotOptimize(outputs.Last());
}
BENCHMARK(BM_PollWork)->DenseRange(0, 2);

void BM_ReadLiveData(benchmark::State& state) {
    zephra::WindState reading;
    for (auto _ : state) {
        zephra::ReadLiveDataText(Body(), reading);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(BM_ReadLiveData);

void BM_Freshness(benchmark::State& state) {
    UseZone(state);
    const std::int64_t now = NowForBody();
    zephra::WindState reading;
    zephra::ReadLiveDataText(Body(), reading);
    const zephra::MonitorSettings settings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zephra::IsReadingFresh(reading, settings, now));
    }
}
BENCHMARK(BM_Freshness)->DenseRange(0, 2);

void BM_StatusText(benchmark::State& state) {
    zephra::WindState reading;
    zephra::ReadLiveDataText(Body(), reading);
    for (auto _ : state) {
        zephra::StatusText tip = zephra::BuildStatusText(reading);
        benchmark::DoNotOptimize(tip);
    }
}
BENCHMARK(BM_StatusText);

void BM_EvaluateAlerts(benchmark::State& state) {
    zephra::MonitorRecords records;
    zephra::ReadLiveDataText(Body(), records.state);
    RecordingOutputs outputs;
    for (auto _ : state) {
        zephra::EvaluateAlerts(records, outputs);
    }
    benchmark::DoNotOptimize(outputs.Last());
}
BENCHMARK(BM_EvaluateAlerts);

// The seven keys as inih hands them over, kept the way a caller of it would keep them.
struct InihReading {
    std::string date, time, direction, peakGustTime;
    int speed = -1, gust = -1, peakGust = -1;
};

bool Is(const char* a, const char* b) {
    return ::strcasecmp(a, b) == 0;
}

int KeepKey(void* user, const char* section, const char* name, const char* value) {
    InihReading& r = *static_cast<InihReading*>(user);
    if (Is(section, "Time")) {
        if (Is(name, "Date")) {
            r.date = value;
        } else if (Is(name, "Time")) {
            r.time = value;
        }
    } else if (Is(section, "Wind")) {
        if (Is(name, "Current")) {
            r.speed = std::atoi(value);
        } else if (Is(name, "wind direction")) {
            r.direction = value;
        }
    } else if (Is(section, "Gust")) {
        if (Is(name, "current")) {
            r.gust = std::atoi(value);
        } else if (Is(name, "high")) {
            r.peakGust = std::atoi(value);
        } else if (Is(name, "time high")) {
            r.peakGustTime = value;
        }
    }
    return 1;
}

void BM_InihParse(benchmark::State& state) {
    InihReading reading;
    for (auto _ : state) {
        reading = InihReading{};
        benchmark::DoNotOptimize(ini_parse_string(Body().c_str(), KeepKey, &reading));
        benchmark::DoNotOptimize(reading);
    }
    if (reading.speed < 0) {
        state.SkipWithError("inih found no Current in [Wind]");
    }
}
BENCHMARK(BM_InihParse);

}  // namespace

int main(int argc, char** argv) {
    if (Body().empty()) {
        std::cerr << "no live-data body to work on\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
