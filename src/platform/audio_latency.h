// The sound server's own word on output latency.
//
// On a Linux desktop SDL's "pulse" driver (and its "alsa" driver through
// ALSA's pulse plugin) hands the sound to a PulseAudio server, or PipeWire
// speaking its protocol, which buffers it before it reaches the speaker: far
// more than SDL's one buffer. This asks that server, in the background, how
// much of what this process has handed over is still waiting there (the
// stream's queue plus the sink's own latency), so that the playback clock can
// count it as not yet heard.
//
// Nothing here blocks the caller: a connection that fails, a server that
// never answers or one that goes away mid-run only means that no report
// arrives (the clock then falls back to SDL's buffer, and --audio-offset is
// the manual correction).
//
// Threads: audio_latency_start, audio_latency_poll and audio_latency_stop are
// called from the main thread; the answers arrive on libpulse's own thread.
#pragma once

// Connects in the background to the sound server SDL's audio driver
// `driver_name` may be using ("pulse", or "alsa" through the pulse plugin),
// without starting a server. Other drivers (dummy, disk) have no server to
// ask: false, and nothing is started. Calling it again is harmless.
bool audio_latency_start(const char* driver_name);

// Asks for a fresh report if `now_seconds` (tick clock) is at least the
// request interval after the last request and none is pending.
void audio_latency_poll(double now_seconds);

// The latest report: `latency_seconds` is how long the sound handed over so
// far takes until it is heard, as the server saw it at `at_seconds` (tick
// clock, the middle of the request's round trip). False when none has
// arrived yet or the connection is gone.
bool audio_latency_latest(double* latency_seconds, double* at_seconds);

// Disconnects and stops libpulse's thread.
void audio_latency_stop();
