# The layer map: one row per source folder, lowest first (see LayerMap.cmake for the rules).
#
#   orra_layer(<folder> [TARGET <target>] [TREE] [INCLUDES <folders...>] WHAT <text...>)
#
# A row may name only rows above it. From this table
#   - the build fails when a .h or .cpp lies in a folder without a row, or includes a header of a
#     folder its row may not include (CheckLayers.cmake, the check_layers target),
#   - orra_module fails when its target is not the folder's target here, or links a project target
#     of a folder the row may not include (Modules.cmake),
#   - the "Layers" section of docs/architecture.md is rendered (LayersDoc.cmake; a test compares).
# Rows of folders that do not exist yet are plans: they fail nothing until files arrive.
# WHAT is a sentence fragment for the documentation (several quoted pieces are joined by spaces);
# it must not contain a semicolon.

# --- The engine (namespace eng) -------------------------------------------------------------------
orra_layer(platform/base TARGET platform_base
  WHAT "logging hub, result types")
# Spline (doors and road decorations in game/play, AutoMoveOnPath in widgets, enemy movement in
# game/enemies) is a curve through control points with nothing but vector maths in it, so it sits
# beside the other curves where all three users reach it. A component that keeps its points in the
# scene would go to framework/helpers, still below widgets.
orra_layer(platform/math TARGET platform_math INCLUDES platform/base
  WHAT "vectors, quaternions, matrices, shapes, colour, random, curves, gradients, splines")
orra_layer(platform/data TARGET platform_data INCLUDES platform/math
  WHAT "our own JSON: DOM, reader, writer, field declarations (ENG_FIELDS)")
orra_layer(platform/storage TARGET platform_storage INCLUDES platform/data
  WHAT "app directories, atomic files, preferences")
orra_layer(platform/core TARGET platform_core INCLUDES platform/data
  WHAT "scene objects, components, the world and its frame, time, routines, events, input")
orra_layer(platform/resources TARGET platform_resources INCLUDES platform/core platform/storage
  WHAT "templates, the component registry, resource loading by path (docs/templates.md)")
orra_layer(platform/ui TARGET platform_ui INCLUDES platform/resources
  WHAT "canvases, anchored rectangles, canvas groups, graphics, texts, controls, pointer events")
orra_layer(platform/physics TARGET platform_physics INCLUDES platform/resources
  WHAT "rigid bodies and colliders on Bullet, triggers, queries, mesh fracturing")
orra_layer(platform/navigation TARGET platform_navigation INCLUDES platform/physics
  WHAT "nav meshes baked with Recast, agents on Detour")
orra_layer(platform/animation TARGET platform_animation INCLUDES platform/resources
  WHAT "clips, controllers and the animator, legacy clip playback")
orra_layer(platform/audio TARGET platform_audio INCLUDES platform/resources
  WHAT "our own float mixer with groups and snapshots, sources, WAV/OGG clips, SDL or null device")
orra_layer(platform/render TARGET platform_render INCLUDES platform/ui
  WHAT "the GL ES 3 renderer and its null back end, meshes, materials, cameras, UI drawing, fonts")
orra_layer(platform/window TARGET platform_window INCLUDES platform/render platform/audio
  WHAT "the back-end choice (window, offscreen, null) and the SDL event pump")
# What the phone itself offers besides the plug-in; nothing here draws or plays, so it needs only
# the world and the app's files.
orra_layer(platform/device TARGET platform_device INCLUDES platform/core platform/storage
  WHAT "device services: vibrator, opening an address, machine identifier, notifications, sharing, screen capture")
# The plug-in and its simulation draw their ad overlay with UI elements only: native is not above
# window, render or audio, and the back ends are chosen by the app.
orra_layer(platform/native TARGET platform_native INCLUDES platform/ui platform/device
  WHAT "the native services plug-in interface and its simulated implementation")
# Only tests link the fixture, so no layer may include it; it may use the whole engine.
orra_layer(platform/testing TARGET platform_testing
  INCLUDES platform/window platform/native platform/navigation platform/animation
  WHAT "the headless-world test fixture and a loopback HTTP server (for tests only)")

# --- The application framework (namespace Torvik) -------------------------------------------------
orra_layer(framework/helpers TARGET framework_helpers
  INCLUDES platform/window platform/native platform/navigation platform/animation
  WHAT "extension helpers over the engine: objects, transforms, texts, buttons, pointer events, tasks")
orra_layer(framework/config TARGET framework_config INCLUDES framework/helpers
  WHAT "assets, Core, app information, extended preferences, CryptoInt")
orra_layer(framework/http TARGET framework_http INCLUDES framework/config
  WHAT "the HTTP client and its log, the resource list")
orra_layer(framework/motion TARGET framework_motion INCLUDES framework/config
  WHAT "show and hide motions and their configuration")
orra_layer(framework/ui TARGET framework_ui INCLUDES framework/motion
  WHAT "the screen manager, game states, the game canvas, popups and their queue, the string table")
# Timers count real seconds towards a moment kept in the preferences (the free spin, the daily
# reward) and need nothing else, so they sit in the framework: services (a notification when a
# timer ends) and the game both reach them, and no service has to include another one for them.
orra_layer(framework/timers TARGET framework_timers INCLUDES framework/config
  WHAT "timers by id that count real time across sessions")

# --- Between the framework and the services -------------------------------------------------------
orra_layer(text TARGET text INCLUDES framework/ui framework/http framework/timers
  WHAT "localization and text shaping")
orra_layer(audio TARGET audio INCLUDES framework/ui framework/http framework/timers
  WHAT "the sound and music manager")
orra_layer(widgets TARGET widgets INCLUDES text audio
  WHAT "UI widgets (AutoMoveOnPath follows a spline from platform/math)")

# --- Platform services (namespace Infrastructure) -------------------------------------------------
orra_layer(services/loader TARGET services_loader INCLUDES widgets
  WHAT "the start-up sequence")
orra_layer(services/bridge TARGET services_bridge INCLUDES widgets
  WHAT "Nimbet::Proxy, the one channel to the plug-in")
orra_layer(services/analytics TARGET services_analytics INCLUDES services/loader services/bridge
  WHAT "events, crash reports, remote configuration, the infrastructure config")
orra_layer(services/profile TARGET services_profile INCLUDES services/analytics
  WHAT "the stored player record")
# Advertisements decide with the game's configuration, play information and joystick: that half
# lives in the game (game/play, which sees all three) and reaches the service through hooks the
# service declares. Here stays what every game needs: places, loading, showing, the banner switch.
orra_layer(services/ads TARGET services_ads INCLUDES services/profile
  WHAT "advertisement places, loading and showing, the banner switch, hooks for the game's rules")
# The same split as ads: the reward records and their presentation stay here, what the game's state
# decides lives in the game layer behind a hook.
orra_layer(services/presenter TARGET services_presenter INCLUDES services/ads
  WHAT "reward records and the resource presenter without the game's rules")
orra_layer(services/promotion TARGET services_promotion INCLUDES services/profile
  WHAT "cross promotion of other games")
orra_layer(services/notifications TARGET services_notifications INCLUDES services/profile
  WHAT "local notifications: the platform service, scheduling on leaving the game, rotating texts")
orra_layer(services/rating TARGET services_rating INCLUDES services/profile
  WHAT "the rate-us prompt and the stored answer")

# --- The game (namespace Orra) ----------------------------------------------------------------------
# The skin record that the robot's look reads is configuration: it lives here, where play, enemies
# and screens all reach it.
orra_layer(game/config TARGET game_config
  INCLUDES services/presenter services/promotion services/notifications services/rating
  WHAT "the configuration model, skins, the game profile, play information, rewards, physics layers,"
       "interfaces and events between enemies and play, the bootstrap Torvik::Game")
# Enemies reach the robot only through interfaces or events declared in game/config or here.
orra_layer(game/enemies TARGET game_enemies INCLUDES game/config
  WHAT "enemies, their movement and vision, vision cones, death effects")
orra_layer(game/play TARGET game_play INCLUDES game/enemies
  WHAT "the playground, robot, weapons, pick-ups, level objects, camera, joystick,"
       "the game's rules for ads and the presenter")
orra_layer(game/screens TARGET game_screens INCLUDES game/play
  WHAT "screens and popups, and the mode logics that open them")

# --- The executable and what stands beside it -------------------------------------------------------
orra_layer(app TARGET orra_app INCLUDES game/screens
  WHAT "the executable orra and orra_app: command line, back ends, start-up phases, main loop")
# Fuzz targets feed inputs to any library, but not to the app's wiring.
orra_layer(fuzz TREE INCLUDES game/screens
  WHAT "libFuzzer targets")
# Build tools may use any layer. Nothing includes them, tests and benchmarks: no row names them.
orra_layer(tools TREE INCLUDES app
  WHAT "install-deps.sh, test.sh, play.sh, resource_list (the generated resource list), sound_synth"
       "(every sound synthesised at build time), level_import (level templates from the map editor's maps)")
# The tests of a build tool include its library (tests/tools/ mirrors tools/).
orra_layer(tests TREE INCLUDES app platform/testing tools
  WHAT "mirrors the source tree, one GoogleTest program per folder, and the checks of the build")
orra_layer(bench TREE INCLUDES app
  WHAT "Google Benchmark programs")
