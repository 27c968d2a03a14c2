/*
 * Measures the preset browser against one generated library built on disk. The library is built
 * lazily at its first use through a function-local static, and the benchmarks that take its path
 * touch it before their timed loop. OpenLibrary, ChangeFilter and PaintScreen drive a real
 * PresetBrowserView. ReadIndex and RebuildFilters time the index read and the filtering apart from
 * the view. main starts JUCE's GUI support and installs the app look and feel before any view is
 * made, then clears the look and feel before it is destroyed.
 */
#include "quor/library/BrowseIndex.h"
#include "quor/library/LibraryPaths.h"
#include "quor/ui/AppLookAndFeel.h"
#include "ui/browser/PresetBrowserView.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

// The preset browser on a generated library of 100,000 preset cards: opening it (the index
// read, the filter boxes refilled, the list shown), one change of a filter box, and painting a
// 1100 by 680 page of rows once their artwork is in the image cache.
namespace
{
constexpr int cardCount = 100000;

// The modulo patterns give 40 vendors, 400 products, 7 categories, 36 character pairs, 12 banks
// and 30 authors. Every fifth card is an effect, every eleventh is a favourite, and each card has
// 8 macros. For example, card 13 is "Reverb", with characters "Bright" then "Dark" and product 13.
// The separator in subtitle and character is a two-byte UTF-8 sequence.
std::vector<quor::library::BrowserCard> generatedCards()
{
    const char* const categories[] = { "Bass", "Lead", "Pad", "Keys", "Drums", "Delay", "Reverb" };
    const char* const characters[] = { "Warm", "Bright", "Dark", "Wide", "Clean", "Dirty" };
    std::vector<quor::library::BrowserCard> cards (cardCount);
    for (int i = 0; i < cardCount; ++i)
    {
        auto& card = cards[static_cast<std::size_t> (i)];
        card.presetId = "preset-" + std::to_string (i);
        card.title = "Preset " + std::to_string (i);
        card.vendor = "Vendor " + std::to_string (i % 40);
        card.product = "Product " + std::to_string (i % 400);
        card.subtitle = card.vendor + " \xc2\xb7 " + card.product;
        card.category = categories[i % 7];
        card.character = std::string (characters[i % 6]) + " \xc2\xb7 " + characters[(i / 6) % 6];
        card.kind = i % 5 == 0 ? "fx" : "instrument";
        card.bank = "Bank " + std::to_string (i % 12);
        card.author = "Author " + std::to_string (i % 30);
        // Products are numbered 0 to 399, matching the 400 artwork files that writeArtwork
        // creates.
        card.imageRef = "assets/plugins/product-" + std::to_string (i % 400) + ".png";
        card.loadMechanism = "quor_state";
        card.loadRef = "plugin-states/preset-" + std::to_string (i) + ".state";
        card.favorite = i % 11 == 0;
        for (int m = 0; m < 8; ++m)
            card.macros.push_back ({ m, "Macro " + std::to_string (m) });
    }
    return cards;
}

void writeArtwork (const juce::File& root)
{
    // One solid 128 by 128 image is encoded again for each product, so every card's artwork path
    // names an existing PNG.
    juce::Image image (juce::Image::ARGB, 128, 128, true);
    juce::Graphics (image).fillAll (juce::Colour (0xff3a6ea5u));
    for (int i = 0; i < 400; ++i)
    {
        const auto file = root.getChildFile ("assets/plugins/product-" + juce::String (i) + ".png");
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

struct Library
{
    Library()
    {
        // The temporary file name only supplies a fresh path. The library is then initialised,
        // indexed and given artwork under that path.
        root = juce::File::createTempFile ("kavra-browser-benchmark");
        quor::library::initLibrary (root.getFullPathName().toStdString());
        (void) quor::library::writeIndex (
            generatedCards(),
            quor::library::LibraryPaths::under (root.getFullPathName().toStdString()));
        writeArtwork (root);
    }
    // The whole generated tree is removed when the static instance is destroyed at exit.
    ~Library() { root.deleteRecursively(); }

    juce::File root;
};

const Library& library()
{
    // The library is built once, at the first call, and then shared by every benchmark.
    static const Library instance;
    return instance;
}

std::unique_ptr<quor::ui::PresetBrowserView> openView()
{
    auto view = std::make_unique<quor::ui::PresetBrowserView>();
    // The size is set before opening, so the list is laid out for the 1100 by 680 page that is
    // measured.
    view->setSize (1100, 680);
    view->openLibrary (library().root);
    return view;
}

void OpenLibrary (benchmark::State& state)
{
    quor::ui::PresetBrowserView view;
    view.setSize (1100, 680);
    (void) library(); // made before the clock starts
    for (auto _ : state)
    {
        // Each iteration reopens the same view, so every run repeats the index read and the
        // refill.
        view.openLibrary (library().root);
        benchmark::DoNotOptimize (view.getShown().data());
    }
    state.counters["cards"] = static_cast<double> (view.getAllCards().size());
}
// The iteration count is fixed at five, rather than left for the library to choose.
BENCHMARK (OpenLibrary)->Unit (benchmark::kMillisecond)->Iterations (5);

// The part of opening that belongs to the library: reading and parsing the index file.
void ReadIndex (benchmark::State& state)
{
    const auto paths =
        quor::library::LibraryPaths::under (library().root.getFullPathName().toStdString());
    for (auto _ : state)
    {
        auto cards = quor::library::readIndex (paths);
        benchmark::DoNotOptimize (cards.data());
    }
    // The size of the index file in megabytes is reported beside the time.
    state.counters["MB"] =
        static_cast<double> (library().root.getChildFile ("index/browser-index.json").getSize()) /
        1.0e6;
}
BENCHMARK (ReadIndex)->Unit (benchmark::kMillisecond)->Iterations (3);

// The part that belongs to the browser: the filter boxes' values and the shown list.
void RebuildFilters (benchmark::State& state)
{
    // The cards are read once, outside the loop, so only the filtering is timed.
    const auto cards = quor::library::readIndex (
        quor::library::LibraryPaths::under (library().root.getFullPathName().toStdString()));
    for (auto _ : state)
    {
        // Default-constructed filter arguments are passed, so the whole library is collected and
        // shown.
        auto values = quor::ui::collectFilterValues (cards, {});
        auto shown = quor::ui::filterPresets (cards, {});
        benchmark::DoNotOptimize (values.products.size() + shown.size());
    }
}
BENCHMARK (RebuildFilters)->Unit (benchmark::kMillisecond);

void ChangeFilter (benchmark::State& state)
{
    auto view = openView();
    // The vendor box is found by its component ID.
    auto* vendorBox = dynamic_cast<juce::ComboBox*> (view->findChildWithID ("vendor"));
    int id = 2;
    for (auto _ : state)
    {
        // Synchronous notification makes the refilter happen inside the timed call. The id then
        // alternates between 2 and 3 so each iteration is a real change of selection.
        vendorBox->setSelectedId (id, juce::sendNotificationSync);
        id = id == 2 ? 3 : 2;
        benchmark::DoNotOptimize (view->getShown().data());
    }
    state.counters["shown"] = static_cast<double> (view->getShown().size());
}
BENCHMARK (ChangeFilter)->Unit (benchmark::kMillisecond);

void PaintScreen (benchmark::State& state)
{
    auto view = openView();
    (void) view->createComponentSnapshot (view->getLocalBounds()); // fills the image cache
    for (auto _ : state)
    {
        // Each snapshot repaints the whole view, and the artwork is already cached by the warm-up
        // snapshot.
        auto image = view->createComponentSnapshot (view->getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (PaintScreen)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    quor::ui::AppLookAndFeel lookAndFeel;
    // The look and feel is installed before any benchmark constructs a component.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The default is cleared while lookAndFeel still exists, before it goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
