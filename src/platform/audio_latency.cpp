// Output latency from the PulseAudio server through libpulse's introspection
// API: the sink inputs of this process (the stream SDL, or ALSA's pulse
// plugin, opened for it) with their queue and sink latencies.
#include "platform/audio_latency.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/clock.h"

namespace {

const double REQUEST_INTERVAL_SECONDS = 0.1;

// The connection: made once, lives until audio_latency_stop or the process
// ends. `mainloop` and `context` are touched only with the mainloop's lock;
// the report fields with `report_lock`.
struct LatencyLink {
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    bool started = false;
    bool pending = false;              // a request is on its way (mainloop lock)
    double last_request_seconds = -1.0;
    double request_sent_seconds = 0.0;  // tick clock when the pending request left
    char pid_text[24] = {};             // this process's id as the server's property shows it
    // The answer being gathered: the largest latency among this process's
    // sink inputs (there is one while the device is open).
    bool seen = false;
    double gathered_seconds = 0.0;

    std::mutex report_lock;
    bool have_report = false;
    double latency_seconds = 0.0;
    double at_seconds = 0.0;
};

LatencyLink latency_link;

void forget_report() {
    std::lock_guard<std::mutex> hold(latency_link.report_lock);
    latency_link.have_report = false;
}

// libpulse's thread, with the mainloop lock held: one call per sink input,
// then one with eol set.
void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void*) {
    if (eol != 0) {
        double now = platform_ticks_seconds();
        latency_link.pending = false;
        if (eol < 0 || !latency_link.seen) {
            // The server refused, or this process has no stream there (yet).
            forget_report();
            return;
        }
        std::lock_guard<std::mutex> hold(latency_link.report_lock);
        latency_link.have_report = true;
        latency_link.latency_seconds = latency_link.gathered_seconds;
        latency_link.at_seconds = 0.5 * (latency_link.request_sent_seconds + now);
        return;
    }
    const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (pid == nullptr || strcmp(pid, latency_link.pid_text) != 0) return;
    // A corked (paused) stream is not being played; SDL never corks its own.
    if (info->corked) return;
    double seconds = (static_cast<double>(info->buffer_usec) + static_cast<double>(info->sink_usec)) * 1e-6;
    if (!latency_link.seen || seconds > latency_link.gathered_seconds) latency_link.gathered_seconds = seconds;
    latency_link.seen = true;
}

void on_context_state(pa_context* context, void*) {
    pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        latency_link.pending = false;
        forget_report();
    }
}

}  // namespace

bool audio_latency_start(const char* driver_name) {
    if (latency_link.started) return true;
    if (driver_name == nullptr || (strcmp(driver_name, "pulse") != 0 && strcmp(driver_name, "alsa") != 0))
        return false;
    snprintf(latency_link.pid_text, sizeof(latency_link.pid_text), "%ld", static_cast<long>(getpid()));
    latency_link.mainloop = pa_threaded_mainloop_new();
    if (latency_link.mainloop == nullptr) return false;
    latency_link.context = pa_context_new(pa_threaded_mainloop_get_api(latency_link.mainloop), "Pluvos output latency");
    if (latency_link.context == nullptr) {
        pa_threaded_mainloop_free(latency_link.mainloop);
        latency_link.mainloop = nullptr;
        return false;
    }
    pa_context_set_state_callback(latency_link.context, on_context_state, nullptr);
    // The server SDL found (PULSE_SERVER or the default); never start one.
    if (pa_context_connect(latency_link.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(latency_link.mainloop) < 0) {
        pa_context_unref(latency_link.context);
        pa_threaded_mainloop_free(latency_link.mainloop);
        latency_link.context = nullptr;
        latency_link.mainloop = nullptr;
        return false;
    }
    latency_link.started = true;
    return true;
}

void audio_latency_poll(double now_seconds) {
    if (!latency_link.started) return;
    if (latency_link.last_request_seconds >= 0.0 && now_seconds - latency_link.last_request_seconds < REQUEST_INTERVAL_SECONDS)
        return;
    pa_threaded_mainloop_lock(latency_link.mainloop);
    if (!latency_link.pending && pa_context_get_state(latency_link.context) == PA_CONTEXT_READY) {
        latency_link.seen = false;
        latency_link.gathered_seconds = 0.0;
        latency_link.request_sent_seconds = platform_ticks_seconds();
        pa_operation* op = pa_context_get_sink_input_info_list(latency_link.context, on_sink_input, nullptr);
        if (op != nullptr) {
            latency_link.pending = true;
            pa_operation_unref(op);
        }
        latency_link.last_request_seconds = now_seconds;
    }
    pa_threaded_mainloop_unlock(latency_link.mainloop);
}

bool audio_latency_latest(double* latency_seconds, double* at_seconds) {
    if (!latency_link.started) return false;
    std::lock_guard<std::mutex> hold(latency_link.report_lock);
    if (!latency_link.have_report) return false;
    *latency_seconds = latency_link.latency_seconds;
    *at_seconds = latency_link.at_seconds;
    return true;
}

void audio_latency_stop() {
    if (!latency_link.started) return;
    pa_threaded_mainloop_lock(latency_link.mainloop);
    pa_context_disconnect(latency_link.context);
    pa_context_unref(latency_link.context);
    latency_link.context = nullptr;
    pa_threaded_mainloop_unlock(latency_link.mainloop);
    pa_threaded_mainloop_stop(latency_link.mainloop);
    pa_threaded_mainloop_free(latency_link.mainloop);
    latency_link.mainloop = nullptr;
    latency_link.started = false;
    latency_link.pending = false;
    forget_report();
}
