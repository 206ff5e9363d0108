// Sections and names of the shell's preferences, with the defaults that hold
// when a value is absent. Defaults that depend on the reader (the settings
// dialog shows some values differently) are documented at the reader.
#ifndef QUORL_SHELL_CORE_PREFERENCE_KEYS_H_
#define QUORL_SHELL_CORE_PREFERENCE_KEYS_H_

namespace quorl_authoring_tool_shell::preferences {

// Sections.
inline constexpr char kSettingsSection[] = "Settings";
inline constexpr char kWindowInfoSection[] = "WindowInfo";
// Free-form string values of the web application.
inline constexpr char kWebAppSection[] = "WebApp";

// Section "Settings".
inline constexpr char kVerboseLogging[] = "verbose-logging";                // bool, false
inline constexpr bool kDefaultVerboseLogging = false;
// Developer mode for the whole run; nothing in the program writes it.
inline constexpr char kDeveloperMode[] = "wephir_eul_zjok_2A4C46I2";       // bool, false
inline constexpr bool kDefaultDeveloperMode = false;
inline constexpr char kStartUrl[] = "url";                                 // string, empty (developer mode only)
inline constexpr char kUseBuiltInDevTools[] = "use-built-in-devtools";     // bool, false
inline constexpr bool kDefaultUseBuiltInDevTools = false;
inline constexpr char kDevToolsPort[] = "devtools-port";                   // int, 0 = keep the free port
inline constexpr int kDefaultDevToolsPort = 0;
inline constexpr char kDisableGpuRendering[] = "disable-gpu-rendering";    // bool, false
inline constexpr bool kDefaultDisableGpuRendering = false;
inline constexpr char kNoProxyServer[] = "no-proxy-server";                // bool, false
inline constexpr char kProxyAutoDetect[] = "proxy-auto-detect";            // bool, false
inline constexpr char kProxyServer[] = "proxy-server";                     // string, empty
inline constexpr char kProxyBypassList[] = "proxy-bypass-list";            // string, empty
inline constexpr char kProxyPacUrl[] = "proxy-pac-url";                    // string, empty
inline constexpr char kZoomPercentage[] = "zoom_percentage";               // int, 0 = follow the screen
inline constexpr int kDefaultZoomPercentage = 0;
inline constexpr char kDevToolsUrl[] = "devtools-url";                     // string, none
inline constexpr char kConfigUrlOverride[] = "config_url_override";        // string, none
inline constexpr char kLastKnownShellConfig[] = "last_known_shell_config"; // string, empty
inline constexpr char kAutomationScriptFolder[] = "automation_script_folder";            // string
inline constexpr char kAutomationInputFolder[] = "automation_input_folder";              // string
inline constexpr char kAutomationOutputRootFolder[] = "automation_output_root_folder";   // string
inline constexpr char kAutomationKnownGoodFolder[] = "automation_known_good_folder";     // string
inline constexpr char kAutomationPlaybackSpeed[] = "automation_playback_speed";          // int: 0 slow, 1 normal, 2 fast
inline constexpr int kDefaultAutomationPlaybackSpeed = 1;
inline constexpr char kAutomationContinueOnFailure[] = "automation_continue_on_failure"; // bool

// Section "WindowInfo": the main window's placement record (absent: maximised).
inline constexpr char kMainWindowPlacement[] = "Main Window Placement";

}  // namespace quorl_authoring_tool_shell::preferences

#endif  // QUORL_SHELL_CORE_PREFERENCE_KEYS_H_
