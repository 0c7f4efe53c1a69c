#pragma once

// Every wrapper operation lives in the host's SDK library; plugins import it.
#if defined(_WIN32)
#  if defined(PLUGINSDK_BUILD)
#    define SDK_API __declspec(dllexport)
#  else
#    define SDK_API __declspec(dllimport)
#  endif
#else
#  define SDK_API __attribute__((visibility("default")))
#endif
