/*
 * Runs the whole game without a player: it starts a session in a temporary data folder, advances
 * it by a fixed time per frame, and plays it through queued pointer and key input. A session is
 * brought up in the order the application uses and ends by dropping the backends before the
 * process statics are reset. A level is reached either directly, by setting the mode and counter
 * and building it, or through the menu's own buttons. Everything that waits counts game time by
 * frames, so a slow machine changes no outcome. Driving and fighting steer the on-screen stick
 * rather than moving the robot.
 */
#include "tests/game/play/play_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "app/backends.h"
#include "app/input_script.h"
#include "app/modules.h"
#include "app/options.h"
#include "app/services_wiring.h"
#include "framework/http/resource_files.h"
#include "framework/ui/game_manager.h"
#include "game/config/factory.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/play/level_config.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/screen_joystick.h"
#include "game/screens/play_screens.h"
#include "game/screens/popup_bonus.h"
#include "game/screens/popup_powerup.h"
#include "game/screens/state_main.h"
#include "game/screens/state_playing.h"
#include "platform/core/input.h"
#include "platform/core/layers.h"
#include "platform/core/startup.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/native/simulated_ad_overlay.h"
#include "platform/navigation/navigation_system.h"
#include "platform/render/render_system.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/directories.h"
#include "platform/storage/preferences.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/display.h"

namespace Orra::testing {

namespace {

namespace fs = std::filesystem;

// Everything static a session leaves behind, the native plug-in and the device services included.
void ResetProcessStatics() {
    // Runs before the first session, between two sessions and after the last. Between sessions and
    // at the end the backends are dropped first, since the world they hold still uses these
    // statics.
    eng::World::ResetStatics();
    eng::Preferences::ResetForTests();
    eng::StorageDirectories::ResetForTests();
    eng::Layers::ResetForTests();
    eng::Startup::ResetForTests();
    eng::Log::ResetForTests();
}

// "Kitchen_1" as its packaged path: the first level of that name in the campaign, challenge and
// bonus folders; a path is kept as it is.
std::string LevelPath(const std::string& name) {
    // A slash marks a full path, which is passed on unchecked; ChooseLevel rejects it later if no
    // such level is packaged.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    for (std::string_view folder :
         {Factory::CAMPAIGN_LEVEL_PATH, Factory::CHALLENGE_LEVEL_PATH, Factory::BONUS_LEVEL_PATH}) {
        for (const Torvik::ResourceFiles::File& file : Torvik::ResourceFiles::FindAll(folder, false)) {
            // The whole path must match, so "Kitchen_1" does not pick "Kitchen_10". The folder
            // constants bring their own trailing slash.
            if (file.path == std::string(folder) + name) {
                return file.path;
            }
        }
    }
    throw std::runtime_error("no packaged level named " + name);
}

// The mode and counter that make the playground build the packaged level `path`.
void ChooseLevel(const std::string& path) {
    // Keeps the trailing slash, because the folder is compared with the constants below:
    // "a/b/Kitchen_1" gives "a/b/".
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::vector<Torvik::ResourceFiles::File> files = Torvik::ResourceFiles::FindAll(folder, false);
    int index = -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].path == path) {
            // The position in the folder's listing is what the game's counters refer to, so the
            // path is turned into that position.
            index = static_cast<int>(i);
        }
    }
    if (index < 0) {
        throw std::runtime_error("not a packaged level: " + path);
    }
    using Mode = Info::Level::Mode;
    if (folder == Factory::CAMPAIGN_LEVEL_PATH) {
        PlayInfo::level.mode = Mode::Campaign;
        // The campaign counter starts at 1 and the challenge counter at 0: the third file of a
        // folder, index 2, becomes campaign level 3 but challenge level 2.
        Profile::SetCampaignLevel(index + 1);
    } else if (folder == Factory::CHALLENGE_LEVEL_PATH) {
        PlayInfo::level.mode = Mode::Challenging;
        Profile::SetCurrentChallengeLevel(index);
    } else if (folder == Factory::BONUS_LEVEL_PATH && index == 0) {
        // No counter is set for this mode, so only the first file of the bonus folder can be
        // chosen; the others end in the error below.
        PlayInfo::level.mode = Mode::Bonus;
    } else {
        throw std::runtime_error("not a level the playground can build: " + path);
    }
}

bool Finite(eng::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(eng::Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string PathOf(const eng::SceneObject& object) {
    std::string path = object.Name();
    for (const eng::SceneObject* p = object.Parent(); p != nullptr; p = p->Parent()) {
        // Each parent goes in front of what has been gathered so far, so the root ends up first,
        // as in "Level/Enemy/Arm".
        path.insert(0, p->Name() + '/');
    }
    return path;
}

float HorizontalDistance(eng::Vector3 a, eng::Vector3 b) {
    // Height is left out, so a robot on the floor can reach a target given at another height: (0,
    // 0, 0) and (3, 9, 4) are 5 apart.
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Stands in for the playing screen's stick while the game scene has none: the lower 40 % of the
// screen is the touch area, on a canvas above every screen, laid out in the game canvas's units.
ScreenJoystick& BuildControls() {
    eng::World& world = eng::World::Current();
    eng::SceneObject* root = world.CreateObject("Play Controls");
    root->AddComponent<eng::RectTransform>();
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->SetRenderMode(eng::RenderMode::ScreenSpaceOverlay);
    canvas->SetScaleMode(eng::CanvasScaleMode::ScaleWithScreenSize);
    canvas->SetReferenceResolution({1080, 1920});
    canvas->SetMatchWidthOrHeight(0.5f);
    canvas->SetSortingOrder(100);

    // With a size delta of zero an element fills the rectangle between its anchors. The touch area
    // uses that; the base and the stick are anchored to a single point and would have no size, so
    // each is given one right after.
    auto box = [&](const std::string& name, eng::Transform* parent, eng::Vector2 min, eng::Vector2 max) {
        eng::SceneObject* o = world.CreateObject(name, parent);
        auto* rect = o->AddComponent<eng::RectTransform>();
        rect->SetAnchors(min, max);
        rect->SetPivot({0.5f, 0.5f});
        rect->SetAnchoredPosition({0, 0});
        rect->SetSizeDelta({0, 0});
        o->AddComponent<eng::Image>();
        return rect;
    };
    // Full width and the lower 0.4 of the height: 768 of the 1920 units of the reference
    // resolution.
    eng::RectTransform* area = box("Touch Area", &root->Transform(), {0, 0}, {1, 0.4f});
    eng::RectTransform* base = box("Base", &area->SceneObject().Transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    base->SetSizeDelta({200, 200});
    eng::RectTransform* stick = box("Stick", &area->SceneObject().Transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    stick->SetSizeDelta({100, 100});
    auto* joystick = area->SceneObject().AddComponent<ScreenJoystick>();
    joystick->SetParts(base, stick, area);
    return *joystick;
}

} // namespace

// Order matters here: statics are cleared before anything is started, and the folder must exist
// before Start puts the data directory in it. A failure to make the folder throws before the try
// block, so TearDown never runs with an empty root.
PlayHarness::PlayHarness(PlayHarnessOptions options) : options_(options) {
    ResetProcessStatics();
    std::string tmpl = (fs::temp_directory_path() / "orra-play-XXXXXX").string();
    // The call writes the chosen name over the X's in the string itself, so the path is read from
    // it only afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    root_ = tmpl;
    dataDir_ = root_ / "data";
    // A session that cannot start leaves nothing behind either.
    try {
        // A destructor does not run for an object whose constructor threw, so the clean-up has to
        // be called here before the error goes on.
        Start();
    } catch (...) {
        TearDown();
        throw;
    }
}

PlayHarness::~PlayHarness() {
    TearDown();
}

void PlayHarness::Restart() {
    // Ends the session and starts another on the same data folder, as when a player closes the
    // game and opens it again. Preferences must be saved while the old ones are still current;
    // after the reset they are read from disk. The frame counter and the collected log lines go on
    // across the restart.
    backends_->World().RequestQuit();
    if (eng::Result saved = eng::Preferences::Current().Save(); !saved) {
        throw std::runtime_error("the preferences were not saved: " + saved.Message());
    }
    backends_.reset();
    logSink_.Reset();
    ResetProcessStatics();
    // The finger that held the stick belonged to the old session. Left true, the next PushStick
    // would send a move without a press.
    stickPressed_ = false;
    Start();
}

void PlayHarness::TearDown() {
    // Works for a session that never came up as well, since resetting an empty pointer does
    // nothing. The removal takes an error code because this also runs from the destructor, which
    // must not throw.
    backends_.reset();
    logSink_.Reset();
    ResetProcessStatics();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void PlayHarness::Start() {
    // Creating folders that already exist is no error, which a restart relies on.
    fs::create_directories(dataDir_ / "cache");
    // Added before anything else starts, so messages from the start-up itself are kept too.
    logSink_ = eng::Log::AddSink([this](const eng::LogMessage& m) {
        // LogLines takes the same lock, so a message logged on another thread cannot disturb a
        // reader's copy.
        const std::lock_guard lock(logMutex_);
        logLines_.push_back({m.level, std::string(m.text)});
    });

    // What RunApplication does before its frames, in its order, with a headless fixed-delta run's
    // options.
    if (!eng::Resources::Configure()) {
        throw std::runtime_error("no resources folder (set ORRA_RESOURCES)");
    }
    eng::StorageDirectories::Settings dirs;
    // Sends everything the game stores to the harness's own folder, so a run neither reads nor
    // changes the data of an installed game.
    dirs.dataDirOverride = dataDir_.string();
    eng::StorageDirectories::Configure(dirs);
    eng::Random::InitGlobal(options_.seed);
    orra::app::RegisterModules(eng::ComponentRegistry::Global());
    orra::app::ServicesOptions services;
    services.headless = true;
    orra::app::WireServices(services);
    // The simulated plug-in is handed to the backends further down, so it has to exist before
    // them.
    eng::SimulatedPlugin* simulated = orra::app::InstallSimulatedServices(true);
    eng::Startup::Run(eng::StartupPhase::AfterCodeLoaded);

    orra::app::Options app;
    app.headless = !options_.render;
    // The length of a frame and the length of a physics step are separate options; the step is set
    // on the world once the backends have made it.
    app.fixedDt = options_.frameSeconds;
    app.seed = options_.seed;
    app.seedGiven = true;
    backends_ = std::make_unique<orra::app::Backends>(app, options_.seed, simulated);
    backends_->World().SetFixedDeltaTime(options_.fixedStepSeconds);
    // Cleared before the scene loads, so no canvas of an earlier session in this process is still
    // held.
    Torvik::GameManager::SetCanvas(nullptr);
    eng::Startup::Run(eng::StartupPhase::BeforeSplashScreen);
    eng::Startup::Run(eng::StartupPhase::BeforeSceneLoad);
    if (auto scene = eng::Resources::LoadScene("Scenes/Game"); !scene) {
        throw std::runtime_error("the game scene did not load: " + scene.Message());
    }
    eng::Startup::Run(eng::StartupPhase::AfterSceneLoad);
}

void PlayHarness::WaitForMainMenu() {
    // The time is added up from frame lengths, not read from a clock, so the limit is 10 s of game
    // time however long the machine takes.
    for (double waited = 0; Torvik::GameManager::CurrentState() == nullptr; waited += options_.frameSeconds) {
        if (waited > 10) {
            throw std::runtime_error("the main menu did not open within 10 s");
        }
        Frames(1);
    }
}

Player& PlayHarness::StartLevel(const std::string& level) {
    // The name is resolved first, so a misspelt level throws at once and not after the wait for
    // the menu.
    const std::string path = LevelPath(level);
    WaitForMainMenu();
    // The reset comes before the choice, because ChooseLevel writes its mode into the same
    // PlayInfo.
    PlayInfo::Reset();
    ChooseLevel(path);
    Playground& playground = Playground::Instance();
    // Whatever level stands behind the menu is cleared before the chosen one is asked for.
    playground.Clear();
    playground.PreLoad();
    // The delayed build, then the frame in which the level's navigator bakes its surface.
    for (double waited = 0; playground.LoadPending() || Playground::LevelConfig() == nullptr;
         waited += options_.frameSeconds) {
        if (waited > 5) {
            throw std::runtime_error(path + " was not built within 5 s");
        }
        Frames(1);
    }
    Frames(2);
    if (PlayInfo::PlayerObject().Get() == nullptr) {
        throw std::runtime_error(path + " was built without a robot");
    }
    // The stick must exist before play begins, as every drive goes through it.
    ShowControls();
    playground.Play();
    Frames(1);
    return Robot();
}

namespace {

// Frames until `done` answers true; throws after 10 s of game time.
template <class Done>
void Until(PlayHarness& play, const char* what, Done done) {
    // The condition is tested before each frame, so one that already holds costs no frame at all.
    // It is called once per frame and may act as well as answer, which StartFromMenu makes use of.
    for (double waited = 0; !done(); waited += play.FrameSeconds()) {
        if (waited > 10) {
            throw std::runtime_error(std::string(what) + " did not happen within 10 s");
        }
        play.Frames(1);
    }
}

} // namespace

State_Main& PlayHarness::MenuReady() {
    WaitForMainMenu();
    State_Main* menu = nullptr;
    Until(*this, "the main menu with its level built", [&] {
        // Another state may be current for a while; the cast then gives null and the wait goes on.
        // It ends only when the pointer is set, which is why it can be dereferenced below.
        menu = dynamic_cast<State_Main*>(Torvik::GameManager::CurrentState());
        return menu != nullptr && !Playground::Instance().LoadPending() && PlayInfo::PlayerObject().Get() != nullptr;
    });
    return *menu;
}

Player& PlayHarness::StartFromMenu() {
    State_Main& menu = MenuReady();
    eng::Button* start = menu.startButton.Get();
    auto* startRect = start != nullptr ? start->SceneObject().GetComponent<eng::RectTransform>() : nullptr;
    if (startRect == nullptr) {
        throw std::runtime_error("the main menu has no START button");
    }
    // A bonus level is entered through its offer, by watching the advertisement to its close button.
    auto* bonus = dynamic_cast<Popup_Bonus*>(Torvik::GameManager::CurrentPopup());
    if (bonus != nullptr) {
        Seconds(1); // its buttons' entrance
    }
    // With the offer open the tap goes to its advertisement button; otherwise it goes to START.
    eng::Button* enter = bonus != nullptr ? bonus->adButton.Get() : start;
    Tap(*enter->SceneObject().GetComponent<eng::RectTransform>());
    // This condition also clears the way on every frame: it backs out of the power-up popup and
    // closes the advertisement as soon as its close button shows. It is met only when the playing
    // screen has started, the playground is in play and no popup is left on top.
    Until(*this, "the playing screen", [] {
        if (auto* popup = dynamic_cast<Popup_PowerUp*>(Torvik::GameManager::CurrentPopup())) {
            popup->Back(); // the back key: the level starts as after PLAY
        }
        if (eng::SceneObject* ad = eng::World::Current().FindObject("SimulatedAd")) {
            if (auto* overlay = ad->GetComponent<eng::SimulatedAdOverlay>();
                overlay != nullptr && overlay->CloseShown()) {
                overlay->Close();
            }
        }
        const auto* playing = dynamic_cast<State_Playing*>(Torvik::GameManager::CurrentState());
        return playing != nullptr && playing->Started() && Playground::State() == PlayingState::Playing &&
               Torvik::GameManager::CurrentPopup() == nullptr;
    });
    Frames(1);
    return Robot();
}

void PlayHarness::Tap(const eng::RectTransform& element) {
    const auto corners = element.GetWorldCorners();
    // Corners 0 and 2 lie opposite each other, so their average is the centre: (100, 200) and
    // (300, 260) give (200, 230).
    const eng::Vector2 centre = (eng::RectTransform::WorldToScreenPoint(nullptr, corners[0]) +
                                 eng::RectTransform::WorldToScreenPoint(nullptr, corners[2])) *
                                0.5f;
    Press(centre);
    // A frame between press and release lets the interface see the finger down before it goes up;
    // the second frame delivers the release.
    Frames(1);
    Release(centre);
    Frames(1);
}

void PlayHarness::ShowControls() {
    // The playing screen's stick once the scene has one; until then a stand-in laid out the same way.
    if (eng::World::Current().FindObjectOfType<ScreenJoystick>(true) == nullptr) {
        BuildControls();
    }
}

void PlayHarness::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        // Counted before the frame runs, so the first frame is number 1 and script and recorder
        // use the same number for it. Scripted input is fed before the frame that should see it,
        // while the recorder captures after that frame.
        ++framesRun_;
        if (script_ != nullptr) {
            script_->Feed(framesRun_);
        }
        backends_->FixedFrame(options_.frameSeconds);
        if (recorder_ != nullptr) {
            recorder_->Capture(framesRun_, backends_->World().Input());
        }
        // The search stops after the first find. Bad values spread from object to object, so the
        // earliest frame and its first object say more than the later ones.
        if (options_.checkPosesEveryFrame && firstNonFinite_.empty()) {
            if (const std::vector<std::string> found = NonFinitePoses(); !found.empty()) {
                firstNonFinite_ = "frame " + std::to_string(framesRun_) + ": " + found.front();
            }
        }
    }
}

void PlayHarness::Seconds(double seconds) {
    // Rounds up to whole frames. The small subtraction absorbs division error: a quotient a hair
    // above 5 would otherwise become 6 frames.
    Frames(static_cast<int>(std::ceil(seconds / options_.frameSeconds - 1e-9)));
}

void PlayHarness::Press(eng::Vector2 screen, int pointer) {
    // Pointer and key events are only queued here; the game sees them when the next frame runs.
    eng::Input::QueuePointer({pointer, eng::PointerPhase::Down, screen});
}

void PlayHarness::MoveTo(eng::Vector2 screen, int pointer) {
    eng::Input::QueuePointer({pointer, eng::PointerPhase::Move, screen});
}

void PlayHarness::Release(eng::Vector2 screen, int pointer) {
    eng::Input::QueuePointer({pointer, eng::PointerPhase::Up, screen});
}

void PlayHarness::BackKey() {
    eng::Input::QueueKeyPress(eng::KeyCode::Escape);
}

ScreenJoystick& PlayHarness::Joystick() const {
    auto* joystick = eng::World::Current().FindObjectOfType<ScreenJoystick>(true);
    if (joystick == nullptr) {
        throw std::runtime_error("no joystick: start a level first");
    }
    return *joystick;
}

eng::Vector2 PlayHarness::StickPressPoint() const {
    const eng::RectTransform* area = Joystick().rectTransform.Get();
    if (area == nullptr) {
        throw std::runtime_error("the joystick has no touch area");
    }
    // The middle of the touch area; overlay canvases have no camera.
    const auto corners = area->GetWorldCorners();
    const eng::Vector2 low = eng::RectTransform::WorldToScreenPoint(nullptr, corners[0]);
    const eng::Vector2 high = eng::RectTransform::WorldToScreenPoint(nullptr, corners[2]);
    return (low + high) * 0.5f;
}

float PlayHarness::StickRangePixels() const {
    const ScreenJoystick& joystick = Joystick();
    const auto* canvas = joystick.SceneObject().GetComponentInParent<eng::Canvas>();
    // The range is in canvas units and pointers are in pixels: a range of 100 on a canvas scaled
    // by 0.5 is 50 pixels.
    return joystick.movementRange * (canvas != nullptr ? canvas->ScaleFactor() : 1.0f);
}

void PlayHarness::PressStick() {
    Press(StickPressPoint());
    stickPressed_ = true;
}

void PlayHarness::PushStick(eng::Vector2 deflection) {
    // The press is queued ahead of the move, so the stick has a finger on it before it is pulled.
    if (!stickPressed_) {
        PressStick();
    }
    // Measured from the press point each time, so pushes replace one another instead of adding up.
    // A deflection of length 1 is the stick's full range.
    MoveTo(StickPressPoint() + deflection * StickRangePixels());
}

void PlayHarness::ReleaseStick() {
    Release(StickPressPoint());
    stickPressed_ = false;
}

// Steers the robot along navigation paths with the stick until it is within radius of the target,
// height ignored. The answer is false when the budget runs out or the game switches the stick off.
// On every way out of the loop the stick is released and one more frame runs, so no push is left
// over for the caller.
bool PlayHarness::DriveTo(eng::Vector3 target, float radius, double budgetSeconds, float strength) {
    constexpr float kCornerReached = 0.35f; // metres: close enough to steer for the next corner
    constexpr double kReplanSeconds = 0.5;
    std::vector<eng::Vector3> corners;
    std::size_t next = 0;
    // Starts at the full interval, so the first pass plans a path at once.
    double sincePlan = kReplanSeconds;
    bool arrived = false;
    bool steering = false;
    for (double spent = 0; spent <= budgetSeconds; spent += options_.frameSeconds) {
        const eng::Vector3 at = Robot().Transform().Position();
        if (HorizontalDistance(at, target) <= radius) {
            arrived = true;
            break;
        }
        // The game switched the stick off under the thumb (the elevator took the robot): a player
        // lets go, and the screen holding the stick may close.
        steering = steering || ScreenJoystick::IsActive();
        if (steering && !ScreenJoystick::IsActive()) {
            break;
        }
        if (sincePlan >= kReplanSeconds) {
            eng::NavMeshPath path;
            // Without a path the target itself serves as the only corner, and the robot is driven
            // straight at it.
            corners = eng::Navigation::CalculatePath(at, target, path) && !path.corners.empty()
                          ? path.corners
                          : std::vector<eng::Vector3>{target};
            next = 0;
            sincePlan = 0;
        }
        // Several corners lying close together can be passed in one go. The last one is never
        // skipped, so the index stays valid.
        while (next + 1 < corners.size() && HorizontalDistance(at, corners[next]) <= kCornerReached) {
            ++next;
        }
        // Past the path's last corner (the nearest point of the surface when the target lies off it,
        // say in a cabin whose doors were shut when the surface was baked) the thumb aims at the target.
        const bool pastPath = next + 1 == corners.size() && HorizontalDistance(at, corners[next]) <= kCornerReached;
        const eng::Vector3 aim = pastPath ? target : corners[next];
        const eng::Vector2 toward{aim.x - at.x, aim.z - at.z};
        // On the corner itself there is no direction to push in: the stick keeps its last push.
        if (const float length = toward.Magnitude(); length > 1e-4f) {
            // Divided by its length first, so the push has the asked strength whether the corner
            // is near or far. World X goes to the stick's horizontal axis and world Z to its
            // vertical one.
            PushStick(toward / length * strength);
        }
        Frames(1);
        sincePlan += options_.frameSeconds;
    }
    ReleaseStick();
    Frames(1);
    return arrived;
}

bool PlayHarness::KillEnemies(int count) {
    constexpr double kAimSeconds = 0.5;   // a walking enemy is aimed at anew this often
    constexpr float kContact = 0.9f;      // metres between centres: the blade has touched it
    constexpr double kBudgetSeconds = 90; // game time for all of them
    // The count of enemies that may remain: with 5 left and 2 asked for it is 3. Asking for more
    // than there are gives 0, meaning all of them.
    const int goal = std::max(0, PlayInfo::stats.remainEnemy - count);
    // The header adds no time; each path through the body adds its own.
    for (double spent = 0; spent < kBudgetSeconds && PlayInfo::stats.remainEnemy > goal;) {
        const std::vector<Enemy*> alive = Enemy::AllAlive();
        const eng::Vector3 at = Robot().Transform().Position();
        Enemy* next = nullptr;
        for (Enemy* e : alive) {
            // Picks the nearest enemy still standing, chosen anew each round because both the
            // enemies and the robot move.
            if (!e->IsDead() && (next == nullptr || HorizontalDistance(at, e->Transform().Position()) <
                                                        HorizontalDistance(at, next->Transform().Position()))) {
                next = e;
            }
        }
        if (next == nullptr) {
            Seconds(0.2); // the last death is being counted
            spent += 0.2;
            continue;
        }
        const eng::Ref<Enemy> target(next); // it may die and go during the drive
        DriveTo(next->Transform().Position(), 0.3f, kAimSeconds);
        // The whole aiming time is charged even if the drive ended sooner, so a drive that returns
        // at once still uses up the budget and the loop must come to an end.
        spent += kAimSeconds;
        next = target.Get();
        if (next != nullptr && !next->IsDead() &&
            HorizontalDistance(Robot().Transform().Position(), next->Transform().Position()) <= kContact) {
            // Touched but standing: back off for another hit.
            PushStick({0, -1});
            Seconds(0.3);
            ReleaseStick();
            Seconds(0.1);
            spent += 0.4;
        }
    }
    return PlayInfo::stats.remainEnemy <= goal;
}

Player& PlayHarness::Robot() const {
    Player* robot = PlayInfo::PlayerObject().Get();
    if (robot == nullptr) {
        throw std::runtime_error("no robot: start a level first");
    }
    return *robot;
}

RobotPose PlayHarness::Pose() const {
    const eng::Transform& t = Robot().Transform();
    return {t.Position(), t.Rotation()};
}

// Names at most one fault per object, with local values tried first. A child with sound local
// values under a broken parent is therefore reported by its world position or rotation, which
// points the reader up the hierarchy.
std::vector<std::string> PlayHarness::NonFinitePoses() const {
    std::vector<std::string> out;
    eng::World::Current().VisitObjects(true, [&](eng::SceneObject& o) {
        const eng::Transform& t = o.Transform();
        const char* what = !Finite(t.LocalPosition())   ? "local position"
                           : !Finite(t.LocalRotation()) ? "local rotation"
                           : !Finite(t.LocalScale())    ? "local scale"
                           : !Finite(t.Position())      ? "position"
                           : !Finite(t.Rotation())      ? "rotation"
                                                        : nullptr;
        if (what != nullptr) {
            out.push_back(PathOf(o) + ": " + what);
        }
        // True keeps the visit going, so the list covers the whole world.
        return true;
    });
    return out;
}

eng::Result PlayHarness::Screenshot(const std::filesystem::path& path, eng::Vector2Int size) {
    if (!options_.render) {
        return eng::Result::Fail("the harness draws nothing: set PlayHarnessOptions::render");
    }
    return backends_->Display().Renderer().SaveScreenshot(path, size);
}

std::vector<std::string> PlayHarness::AnalyticsLines() const {
    std::vector<std::string> lines;
    // Opened afresh on every call, so it shows what has been written so far. If the file does not
    // exist yet, the loop reads nothing and the list is empty.
    std::ifstream in(dataDir_ / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<LoggedLine> PlayHarness::LogLines() const {
    const std::lock_guard lock(logMutex_);
    // A copy made under the lock, which the caller can read at leisure while logging goes on.
    return logLines_;
}

std::vector<std::string> PlayHarness::Problems() const {
    std::vector<std::string> out;
    for (const LoggedLine& l : LogLines()) {
        // Everything above plain information counts as a problem, from the harness's first start
        // on, earlier sessions included.
        if (l.level != eng::LogLevel::Info) {
            out.push_back(std::string(eng::LogLevelName(l.level)) + ": " + l.text);
        }
    }
    return out;
}

} // namespace Orra::testing
