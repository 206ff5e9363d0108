# Deployment values: the one place where they are chosen. The code reads them from
# the generated header deployment_values.h (shell/core/deployment_values.h.in).
# The default is the local deployment: .invalid names that never resolve, served
# from the bundled web application folder.
set(QUORL_MAIN_DOMAIN "quorl.invalid" CACHE STRING "Main web domain")
set(QUORL_API_DOMAIN "api.quorl.invalid" CACHE STRING "API domain")
set(QUORL_STATIC_DOMAIN "static.quorl.invalid" CACHE STRING "Static-content domain (web application and shell configuration)")
set(QUORL_VIDEO_DOMAIN "video.quorl.invalid" CACHE STRING "Video-service domain")
set(QUORL_CONFIG_URL "https://static.quorl.invalid/quorl/config/shell_config.xml" CACHE STRING "Shell configuration URL")
set(QUORL_CONFIG_OVERRIDE_BASE "https://static.quorl.invalid/quorl/internal_config/" CACHE STRING "Base URL of configuration overrides")
set(QUORL_THUMBNAIL_BASE_URL "https://static.quorl.invalid/" CACHE STRING "Default base URL of thumbnails")
option(QUORL_LOCAL_DEPLOYMENT "Serve the static-content domain from the web application folder" ON)
if(QUORL_LOCAL_DEPLOYMENT)
  set(QUORL_LOCAL_DEPLOYMENT_BOOL true)
else()
  set(QUORL_LOCAL_DEPLOYMENT_BOOL false)
endif()
set(QUORL_CHROMIUM_BINARY "/usr/lib/chromium/chromium" CACHE FILEPATH "Chromium binary used when QUORL_CHROMIUM is not set")
