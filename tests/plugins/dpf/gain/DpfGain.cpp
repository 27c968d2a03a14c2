// A stereo gain built with DPF: every sample is multiplied by "Gain" (linear, 0 to 2, 1 by
// default). Nothing is allocated while processing.

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

class DpfGain final : public Plugin
{
public:
    // One parameter, no programs and no states.
    DpfGain()
        : Plugin (1, 0, 0)
    {
    }

protected:
    const char* getLabel() const override { return "KavraDpfGain"; }
    const char* getMaker() const override { return "Kavra Tests"; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override { return d_version (1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst ('K', 'd', 'g', 'a'); }

    // The index is ignored because there is only the one parameter. ParameterRanges takes the
    // default, then the minimum and the maximum.
    void initParameter (uint32_t, Parameter& parameter) override
    {
        parameter.hints = kParameterIsAutomatable;
        parameter.name = "Gain";
        parameter.symbol = "gain";
        parameter.ranges = ParameterRanges (1.0f, 0.0f, 2.0f);
    }

    float getParameterValue (uint32_t) const override { return gain; }
    void setParameterValue (uint32_t, float value) override { gain = value; }

    // Two channels in and two out, as the plug-in info declares. gain is read for each sample, so
    // the current value applies across the whole block.
    void run (const float** inputs, float** outputs, uint32_t frames) override
    {
        for (uint32_t channel = 0; channel < 2; ++channel)
            for (uint32_t frame = 0; frame < frames; ++frame)
                outputs[channel][frame] = inputs[channel][frame] * gain;
    }

private:
    // Starts at the same 1 as the parameter's default, so the output equals the input until the
    // host sets it.
    float gain = 1.0f;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DpfGain)
};

Plugin* createPlugin()
{
    return new DpfGain();
}

END_NAMESPACE_DISTRHO
