# Deployment values: the one place where they are chosen. The code reads them from
# the generated header deployment_values.h (shell/core/deployment_values.h.in).
# The default is the local deployment: .invalid names that never resolve, served
# from the bundled web application folder.
set(QUORL_MAIN_DOMAIN "quorl.invalid" CACHE STRING "Main web domain")
set(QUORL_API_DOMAIN "api.quorl.invalid" CACHE STRING "API domain")
set(QUORL_STATIC_DOMAIN "static.quorl.invalid" CACHE STRING "Static-content domain (web application and shell configuration)")
set(QUORL_VIDEO_DOMAIN "video.quorl.invalid" CACHE STRING "Video-service domain")
# The configuration file and the thumbnails live on the static-content domain
# under fixed paths; these three follow that domain unless set explicitly.
set(QUORL_CONFIG_URL "" CACHE STRING "Shell configuration URL (empty: https://<static domain>/quorl/config/shell_config.xml)")
set(QUORL_CONFIG_OVERRIDE_BASE "" CACHE STRING "Base URL of configuration overrides (empty: https://<static domain>/quorl/internal_config/)")
set(QUORL_THUMBNAIL_BASE_URL "" CACHE STRING "Default base URL of thumbnails (empty: https://<static domain>/)")
if(QUORL_CONFIG_URL STREQUAL "")
  set(QUORL_CONFIG_URL "https://${QUORL_STATIC_DOMAIN}/quorl/config/shell_config.xml")
endif()
if(QUORL_CONFIG_OVERRIDE_BASE STREQUAL "")
  set(QUORL_CONFIG_OVERRIDE_BASE "https://${QUORL_STATIC_DOMAIN}/quorl/internal_config/")
endif()
if(QUORL_THUMBNAIL_BASE_URL STREQUAL "")
  set(QUORL_THUMBNAIL_BASE_URL "https://${QUORL_STATIC_DOMAIN}/")
endif()

# The values become C++ string literals: host names only for the domains, and
# https URLs without characters that would end or escape a literal.
foreach(var QUORL_MAIN_DOMAIN QUORL_API_DOMAIN QUORL_STATIC_DOMAIN QUORL_VIDEO_DOMAIN)
  if(NOT "${${var}}" MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "${var} must be a host name, not '${${var}}'")
  endif()
endforeach()
foreach(var QUORL_CONFIG_URL QUORL_CONFIG_OVERRIDE_BASE QUORL_THUMBNAIL_BASE_URL)
  if(NOT "${${var}}" MATCHES "^https://[^\"\\\n ]+$")
    message(FATAL_ERROR "${var} must be an https URL without quotes, backslashes or spaces, not '${${var}}'")
  endif()
endforeach()
if(NOT QUORL_CONFIG_OVERRIDE_BASE MATCHES "/$")
  message(FATAL_ERROR "QUORL_CONFIG_OVERRIDE_BASE must end with '/'")
endif()
option(QUORL_LOCAL_DEPLOYMENT "Serve the static-content domain from the web application folder" ON)
if(QUORL_LOCAL_DEPLOYMENT)
  set(QUORL_LOCAL_DEPLOYMENT_BOOL true)
else()
  set(QUORL_LOCAL_DEPLOYMENT_BOOL false)
endif()
set(QUORL_CHROMIUM_BINARY "/usr/lib/chromium/chromium" CACHE FILEPATH "Chromium binary used when QUORL_CHROMIUM is not set")
