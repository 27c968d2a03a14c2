// A pass-through effect built with DPF that checks its host: it counts the blocks longer than
// the largest block size it was set up for. Each time it is deactivated (and at destruction,
// if it processed blocks since) it appends one line to the file that the environment variable
// KAVRA_BLOCK_CHECK_REPORT names:
//
//     rate=48000 largest=1024 blocks=937 longest=1024 over-long=0
//
// so a test that drives a whole application can read what every instance saw. The counting
// runs on the audio thread and only touches plain members; the file is written on whichever
// thread deactivates the plug-in (the message thread, for a well-behaved host).

#include "DistrhoPlugin.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

START_NAMESPACE_DISTRHO

class DpfBlockCheck final : public Plugin
{
public:
    DpfBlockCheck()
        : Plugin (0, 0, 0)
    {
    }

    ~DpfBlockCheck() override
    {
        if (blocks > 0)
            report();
    }

protected:
    const char* getLabel() const override { return "KavraDpfBlockCheck"; }
    const char* getMaker() const override { return "Kavra Tests"; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override { return d_version (1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst ('K', 'd', 'b', 'c'); }

    void activate() override { blocks = longest = overLong = 0; }
    void deactivate() override { report(); }

    void run (const float** inputs, float** outputs, uint32_t frames) override
    {
        ++blocks;
        longest = std::max (longest, frames);
        if (frames > getBufferSize())
            ++overLong;
        for (uint32_t channel = 0; channel < 2; ++channel)
            std::copy (inputs[channel], inputs[channel] + frames, outputs[channel]);
    }

private:
    void report()
    {
        const char* path = std::getenv ("KAVRA_BLOCK_CHECK_REPORT");
        if (path == nullptr || *path == '\0')
            return;
        if (std::FILE* file = std::fopen (path, "a"))
        {
            std::fprintf (file, "rate=%.0f largest=%u blocks=%lu longest=%u over-long=%lu\n",
                          getSampleRate(), getBufferSize(), blocks, longest, overLong);
            std::fclose (file);
        }
        blocks = longest = overLong = 0;
    }

    unsigned long blocks = 0;
    uint32_t longest = 0;
    unsigned long overLong = 0;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DpfBlockCheck)
};

Plugin* createPlugin()
{
    return new DpfBlockCheck();
}

END_NAMESPACE_DISTRHO
