#pragma once

#include "AppModel.h"
#include "PluginEditorWindow.h"
#include "PluginLoader.h"
#include "PluginStateIO.h"
#include "SetFolderWriter.h"
#include "hosting/LibraryRefresher.h"
#include "hosting/MidiRoutingConfig.h"
#include "hosting/SupportFolders.h"
#include "quor/controller/Takeover.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/PluginIndex.h"
#include "quor/ui/PacedTimer.h"
#include "ui/EditView.h"
#include "ui/Mode.h"
#include "ui/ModeRail.h"
#include "ui/MorphPump.h"
#include "ui/PerformView.h"
#include "ui/SetPanel.h"
#include "ui/SetupView.h"
#include "ui/SourcePicker.h"
#include "ui/browser/PluginBrowser.h"
#include "ui/browser/PresetBrowserView.h"
#include "ui/seams/RailModel.h"
#include "ui/seams/SeqInfoPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

// The content of the main window: every page and overlay of the interface, the two small
// configuration stores, the library refresher and the 15 Hz poll of live plug-in values.
//
// It holds no model of its own. Every gesture arrives through a view's callback (connected in
// the constructor, MainComponentWiring.cpp), changes AppModel and ends in refresh(), the one path
// from the model to the views and to the audio engine's keyboard target and mute/solo masks.
// Hardware-controller and morph changes take the lighter pushMorphedRowValues().
//
// Which page shows is `mode` (and `pluginTab` on the browse page); a rail panel replaces the
// pages without changing `mode`; every setMode hides the overlays and the rail panel again.
//
// Message thread only. Calls from other threads (controller actions, refresh progress) arrive
// through MessageManager::callAsync and hold a SafePointer, so a call that arrives after the
// window closed does nothing.
class MainComponent final : public juce::Component
{
public:
    // aux, rail and globalStrip may be null; without a rail model the rack's default one (with
    // the "SEQ" entry) is used. The component is 1100 x 680 and shows the perform page when the
    // library's browse index exists, else the setup page.
    MainComponent (AppModel& model, kavra::rack::ui::TrackAuxSource* aux,
                   kavra::rack::ui::RailModel* rail, juce::Component* globalStrip);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    // Sees every press inside the component (it listens to its children too).
    void mouseDown (const juce::MouseEvent& event) override;

    // --- Pages and the one refresh path
    void setMode (quor::ui::Mode m);
    quor::ui::Mode currentMode() const noexcept { return mode; }
    bool showsPluginTab() const noexcept { return pluginTab; }
    void refresh();
    // Applies the command and refreshes.
    void emit (const quor::core::RackCommand& command);
    // Applies the command without refreshing: for callers that refresh once after their
    // whole gesture (the plug-in loader, the sequencer pages).
    void applyCommand (const quor::core::RackCommand& command);
    void showBrowseTab();
    // Sets both browsers' kind filter ("" for every kind), shows the preset tab and switches to
    // the browse page. The rail, "+ FX" and the source picker all open the browser through it.
    void openBrowse (const juce::String& kind);
    void doBrowse() { openBrowse ({}); }
    void activateRailEntry (const juce::String& id);
    void showSourcePicker();
    void showSetPanel();
    juce::File setsDir() const { return quor::app::userSetsDir(); }

    // --- Feeding the views
    void pushSetupState();
    void pushLiveRowValues();
    void pushMorphedRowValues();

    // --- Keyboard target
    int keyboardTarget() const;
    int midiLock() const noexcept { return model.midiLockTrack; }
    void doToggleMidiLock();

    // --- Library
    void startLibraryRefresh (bool assetsOnly);
    juce::File libraryRoot() const;
    bool libraryIndexExists() const;
    // "Refreshing" while a refresh runs, "Failed" after a refresh that failed (even when an
    // older index is still there), else "Ready" or "Not built" by the index file.
    juce::String libraryStatusText() const;
    bool isRefreshRunning() const noexcept { return refreshRunning; }
    const juce::String& lastRefreshText() const noexcept { return refreshText; }

    // --- Window-wide actions
    void toggleFullScreen();
    void doTestNote();
    void doPanic();

    // --- Controller actions (hardware controllers, arriving on the message thread)
    void handleControllerAction (const quor::app::ControllerRouter::Action& action);

    // --- Set actions
    // Saves whole or not at all: a save that would leave behind a state file the set names and
    // its folder holds, or held when the set was opened (a plain file or a link), fails, naming
    // it, with the set on disk as it was. saveSetTo is Save As's answer: it writes where the
    // musician chose. Save (doSave) writes only over the folder the set was opened from or last
    // saved to; another folder there now (a link re-pointed, the folder replaced) is refused,
    // naming both, and Save As keeps the work.
    void saveSetTo (const juce::File& folder);
    void doSave();
    void doSaveAs();
    // Where "Save set as" opens: the open set's own folder, also after a load that stopped part
    // way (which has no set file), else the sets folder with the set's name.
    juce::File saveAsOffer() const;
    void doLoad();
    // Opens the set (SetOpening.h) and shows what became of it. A load that stops part way
    // leaves the set open with no set file: Save asks where, offering its folder.
    void loadSetFrom (const juce::File& folder);
    void doNewSet();
    const juce::File& currentSet() const noexcept { return currentSetFile; }
    // The last failed save or load as the alert shows it (its title, a line break, the reason);
    // empty while none failed. The alert stays until dismissed or the next failure replaces it.
    const juce::String& setProblem() const noexcept { return setProblemText; }
    juce::AlertWindow* setProblemAlert() const noexcept { return problemAlert.get(); }

    // --- Slot actions
    void doCaptureSnapshot (quor::core::SnapshotSlot side);
    void doBypass();
    void doMoveFx (int delta);
    void doRemoveFx();
    void doRemoveSource();
    void doAssignLiveInput (int channelBase, const juce::String& label,
                            const juce::String& deviceName);
    void doEditPlugin();

    PluginEditorWindow* openEditorWindow() const noexcept { return editorWindow.get(); }

    // --- Loading plug-ins and presets (Ctrl+P and the browsers' loads go straight to it)
    PluginLoader& pluginLoader() noexcept { return loader; }

    // The set folder a chosen file names: ".quorrack" appended unless it ends so (any case).
    static juce::File setFolderFor (const juce::File& chosen);
    // The slot a controller's macro move of `actionType` (1 voice, else effect) works on.
    static std::optional<quor::core::SlotSelection> macroSlotFor (const quor::core::Track& track,
                                                                  int actionType);
    // The slot ring voice, FX 1, FX 2...: the effect index one step on (-1 with toVoice for the
    // voice); -1 without toVoice when the track has fewer than two slots.
    static int stepSlot (const quor::core::Track& track, bool forward, bool& toVoice);

    // --- Pure rules the views and actions share (tests call them directly)
    // The perform and edit pages' header: the selected slot's name, else "FX n — empty" or
    // "Voice — empty", then "     ·     track " and the track number as two digits.
    static juce::String headerText (const quor::core::Track& track);
    // The rail's width in a component `width` pixels wide; the pages get the rest.
    static int railWidthFor (int width) { return juce::jmin (kRailWidth, width); }

    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 680;
    static constexpr int kRailWidth = 78;
    static constexpr int kUiPollHz = 15;

    // --- Inspection for tests
    juce::Component& pageFor (quor::ui::Mode m);
    quor::ui::PerformView& performPage() noexcept { return performView; }
    quor::ui::PresetBrowserView& presetPage() noexcept { return presetBrowser; }
    quor::ui::PluginBrowser& pluginPage() noexcept { return pluginBrowser; }
    quor::ui::SourcePicker& sourcePickerComponent() noexcept { return sourcePicker; }
    quor::ui::SetPanel& setPanelComponent() noexcept { return setPanel; }
    kavra::rack::ui::SeqInfoPanel& infoPanelComponent() noexcept { return seqInfoPanel; }
    const juce::String& activePanel() const noexcept { return activeRailPanel; }
    const juce::String& railSelection() const noexcept { return modeRail.getSelectedId(); }
    quor::ui::ModeRail& modeRailView() noexcept { return modeRail; }
    quor::ui::EditView& editPage() noexcept { return editView; }
    quor::ui::SetupView& setupPage() noexcept { return setupView; }
    kavra::rack::ui::RailModel* railModel() const noexcept { return rail; }
    MidiRoutingConfig& midiRouting() noexcept { return routing; }
    LibraryRefresher& libraryRefresher() noexcept { return refresher; }
    quor::ui::MorphPump& morph() noexcept { return morphPump; }

private:
    void connectModel_();
    void connectRail_();
    void connectPerformView_();
    void connectBrowsers_();
    void connectEditView_();
    void connectSetupView_();
    void connectEngine_();
    void connectRefresher_();
    void connectOverlays_();
    void addPage_ (juce::Component& page);
    void hideOverlays_();
    void refreshProgress_ (double fraction, const juce::String& text);
    void refreshFinished_ (const juce::String& text, bool ok);
    void applyFxParameter_ (const std::string& id, float value);
    void connectPerformCallbacks_();
    void connectPerformSlots_();
    PluginLoader::Seams loaderSeams_();
    // The rack, for reading: every change goes through the rack controller.
    const quor::core::Rack& rack_() const noexcept { return model.project.project.rack; }
    const quor::core::Track& selectedTrack_() const;

    // Actions' own steps (MainComponent*Actions.cpp).
    void controllerAction_ (const quor::app::ControllerRouter::Action& action);
    void stepSlotAction_ (bool forward);
    void railEntryAction_ (int target);
    void macroMove_ (const quor::app::ControllerRouter::Action& action);
    // The knobs a slot offers, on the pages and the controllers' encoders alike: its loaded
    // plug-in's macro row, or none when no plug-in plays it (its plug-in was not found).
    std::vector<quor::core::ParameterDescriptor> knobRow_ (int t, quor::core::SlotSelection slot);
    // What the pages show in place of the knobs of a slot no plug-in plays; empty otherwise.
    juce::String knobNote_ (int t, quor::core::SlotSelection slot) const;
    // Bit t: track t's source names a plug-in that was not found.
    std::uint32_t sourcesNotFound_() const;
    // Logs the failure and shows it in an alert over the window.
    void reportSetProblem_ (const juce::String& title, const juce::String& logPrefix,
                            const juce::String& reason);
    // Saves to the set folder `target`; `openedFrom`, for Save, is the only folder it may
    // replace there.
    void saveSet_ (const juce::File& target,
                   const std::optional<set_folder_writer::OpenedFolder>& openedFrom);
    // The window's record of the open set: its set file (empty: Save asks where) and the folder
    // its state files are in, with that folder's identity and the files it holds now.
    void recordOpenSet_ (const juce::File& setFile, const juce::File& filesFolder);
    void editorClosed_ (const std::weak_ptr<juce::AudioPluginInstance>& shown);
    std::optional<std::pair<int, quor::core::SlotSelection>>
        slotHolding_ (const juce::AudioPluginInstance* instance) const;
    void closeEditorWindow_();
    void rebuildGraph_();
    // The one place the main component's slot edits are applied; the loader's come here too.
    void applyEdit_ (const quor::core::SlotEdit& edit);

    AppModel& model;
    quor::ui::Mode mode = quor::ui::Mode::Perform;
    bool pluginTab = false;
    kavra::rack::ui::RailModel* rail = nullptr;
    std::unique_ptr<kavra::rack::ui::RailModel> ownedRail;
    std::map<juce::String, juce::Component*> railPanels;
    juce::String activeRailPanel;

    quor::ui::ModeRail modeRail;
    quor::ui::PerformView performView;
    quor::ui::PresetBrowserView presetBrowser;
    quor::ui::PluginBrowser pluginBrowser;
    quor::ui::EditView editView;
    quor::ui::SetupView setupView;
    quor::ui::SourcePicker sourcePicker;
    quor::ui::SetPanel setPanel;
    kavra::rack::ui::SeqInfoPanel seqInfoPanel;

    juce::TooltipWindow tooltips{ nullptr, 550 };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File currentSetFile;
    // The folder the set's state files are in: the set's own, or, after a load that failed
    // part way (no current set, so saving asks where), the folder it was read from. A save into
    // another folder carries the files of what is not loaded here from it.
    juce::File setFilesFolder;
    // The folder the set was read from or last saved to, which Save writes over and no other
    // (set_folder_writer::placeOf), and the state files it held then, which no save may lose.
    std::optional<set_folder_writer::OpenedFolder> openedFolder;
    std::set<std::string> heldStates;
    // Held files set aside by saves that failed afterwards: the next save that succeeds says so.
    std::vector<plugin_state_io::SetAsideFile> setAsideUntold;
    std::unique_ptr<PluginEditorWindow> editorWindow;
    PluginLoader loader{ model, loaderSeams_() };
    MidiRoutingConfig routing;
    LibraryRefresher refresher;
    // The refresher's thread can still read as running when its finish arrives, so whether a
    // refresh runs is this flag, set on start and cleared by the finish.
    bool refreshRunning = false;
    bool refreshFailed = false;
    juce::String refreshText;
    std::map<std::pair<int, int>, quor::controller::BindingTakeoverState> takeover;
    quor::ui::MorphPump morphPump;
    // Rides on the window's display refresh once this component is in a window.
    quor::ui::PacedTimer uiPoll{ [this] { pushLiveRowValues(); } };
    juce::String setProblemText;
    std::unique_ptr<juce::AlertWindow> problemAlert;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
