#pragma once

// A JACK client of the test's own, beside the device under test: it plays a sine on two output
// ports ("tone_1", "tone_2") and records its two input ports ("rec_1", "rec_2") on request.
// Nothing in its process callback allocates or locks; the recording goes into a buffer sized
// at construction, and a block is only written while the buffer has room for it.
//
// Typical use: connect the tone to the inputs of the device under test and its outputs to the
// recorder, record(), then read rms().
//
// Construction, connections, record() and the readings run on the test's thread. A server that
// refuses the client for a moment (a busy machine) is asked again for a few seconds.

#include "JackServer.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace hosttest
{

class JackProbe
{
public:
    JackProbe (const std::string& name, double frequency, float amplitude, double maxSeconds = 4.0)
        : frequency (frequency)
        , amplitude (amplitude)
    {
        retryWhileJackIsBusy (
            [this, &name]
            {
                client = jack_client_open (name.c_str(), JackNoStartServer, nullptr);
                return client != nullptr;
            });
        if (client == nullptr)
            return;
        rate = (double) jack_get_sample_rate (client);
        for (int c = 0; c < 2; ++c)
        {
            const auto index = std::to_string (c + 1);
            tone[c] = jack_port_register (client, ("tone_" + index).c_str(),
                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            rec[c] = jack_port_register (client, ("rec_" + index).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsInput, 0);
            recorded[c].assign ((size_t) (rate * maxSeconds), 0.0f);
        }
        jack_set_process_callback (client, &JackProbe::process, this);
        jack_activate (client);
    }

    ~JackProbe()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    JackProbe (const JackProbe&) = delete;
    JackProbe& operator= (const JackProbe&) = delete;

    bool isOpen() const { return client != nullptr; }
    double sampleRate() const { return rate; }
    std::string portName (const std::string& shortName) const
    {
        return std::string (jack_get_client_name (client)) + ":" + shortName;
    }

    bool connect (const std::string& from, const std::string& to)
    {
        const auto error = jack_connect (client, from.c_str(), to.c_str());
        return error == 0 || error == EEXIST;
    }

    // The full names of the ports whose names match the regular expression `pattern`.
    std::vector<std::string> portsMatching (const std::string& pattern, unsigned long flags) const
    {
        std::vector<std::string> names;
        if (const char** list = jack_get_ports (client, pattern.c_str(), nullptr, flags))
        {
            for (auto** n = list; *n != nullptr; ++n)
                names.emplace_back (*n);
            jack_free (list);
        }
        return names;
    }

    // Records `seconds` (at most the size given at construction) and waits until it is done.
    void record (double seconds)
    {
        wanted.store ((size_t) std::min<double> (seconds * rate, (double) recorded[0].size()));
        written.store (0);
        recording.store (true);
        while (recording.load())
            jack_sleepMs (5);
    }

    // The root-mean-square level of the last recording on one channel.
    double rms (int channel) const
    {
        const auto n = written.load();
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += (double) recorded[(size_t) channel][i] * recorded[(size_t) channel][i];
        return n > 0 ? std::sqrt (sum / (double) n) : 0.0;
    }

    const std::vector<float>& samples (int channel) const { return recorded[(size_t) channel]; }
    size_t recordedFrames() const { return written.load(); }

private:
    static void jack_sleepMs (int ms)
    {
        struct timespec t
        {
            0, ms * 1000000L
        };
        nanosleep (&t, nullptr);
    }

    static int process (jack_nframes_t frames, void* arg)
    {
        static_cast<JackProbe*> (arg)->render (frames);
        return 0;
    }

    void render (jack_nframes_t frames)
    {
        const auto step = 2.0 * M_PI * frequency / rate;
        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (tone[c], frames));
            auto p = phase;
            for (jack_nframes_t i = 0; i < frames; ++i, p += step)
                out[i] = amplitude * (float) std::sin (p);
        }
        phase = std::fmod (phase + step * frames, 2.0 * M_PI);
        if (recording.load())
            capture (frames);
    }

    void capture (jack_nframes_t frames)
    {
        const auto at = written.load();
        const auto take = std::min<size_t> (frames, wanted.load() - at);
        for (int c = 0; c < 2; ++c)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (rec[c], frames));
            std::copy (in, in + take, recorded[(size_t) c].begin() + (long) at);
        }
        written.store (at + take);
        if (at + take >= wanted.load())
            recording.store (false);
    }

    jack_client_t* client = nullptr;
    jack_port_t* tone[2]{};
    jack_port_t* rec[2]{};
    double rate = 0.0;
    double frequency;
    float amplitude;
    double phase = 0.0;
    std::vector<float> recorded[2];
    std::atomic<size_t> wanted{ 0 };
    std::atomic<size_t> written{ 0 };
    std::atomic<bool> recording{ false };
};

} // namespace hosttest
