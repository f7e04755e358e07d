#include "CurlOnDemand.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>

// The option and information calls are defined here as plain variadic functions, which the
// header's type-checking macros would rewrite.
#define CURL_DISABLE_TYPECHECK
// Hidden: libcurl, once loaded, must never bind its own calls of these names to the
// definitions below.
#pragma GCC visibility push(hidden)
#include <curl/curl.h>
#pragma GCC visibility pop

namespace {

// libcurl's ABI since 7.16; the development package the program is built with links the same.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// clang-format off
#define MORVANE_CURL_FUNCTIONS(X)                                                               \
  X(curl_global_init) X(curl_global_cleanup)                                                    \
  X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt) X(curl_easy_getinfo)               \
  X(curl_easy_strerror)                                                                         \
  X(curl_multi_init) X(curl_multi_cleanup) X(curl_multi_add_handle) X(curl_multi_remove_handle) \
  X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_info_read)                              \
  X(curl_slist_append) X(curl_slist_free_all)                                                   \
  X(curl_url) X(curl_url_cleanup) X(curl_url_set) X(curl_url_get) X(curl_free)                  \
  X(curl_version_info)
// clang-format on

// The library's functions, all null unless every one of them was found and it initialised.
struct CCurlLibrary {
#define MORVANE_CURL_POINTER(name) decltype(&::name) name = nullptr;
  MORVANE_CURL_FUNCTIONS(MORVANE_CURL_POINTER)
#undef MORVANE_CURL_POINTER
  std::string problem;
};

CCurlLibrary Load() {
  CCurlLibrary library;
  void* handle = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    library.problem = error != nullptr ? error : kCurlLibrary;
    return library;
  }
  bool complete = true;
#define MORVANE_CURL_FIND(name)                                                  \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  if (library.name == nullptr) complete = false;
  MORVANE_CURL_FUNCTIONS(MORVANE_CURL_FIND)
#undef MORVANE_CURL_FIND
  // Thread-safe in the libcurl this needs; done here, once, before any handle is made.
  if (!complete || library.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    const std::string problem =
        std::string(kCurlLibrary) + ": " +
        (complete ? "global initialisation failed" : "a function is missing");
    library = CCurlLibrary{};
    library.problem = problem;
  }
  return library;
}

std::atomic<bool> g_loaded{false};  // set once, by the first Library() call

const CCurlLibrary& Library() {
  static const CCurlLibrary library = [] {
    CCurlLibrary loaded = Load();
    g_loaded = loaded.problem.empty();
    return loaded;
  }();
  return library;
}

}  // namespace

std::string CurlLoadProblem() { return Library().problem; }

void ReleaseCurlIfLoaded() {
  if (g_loaded) Library().curl_global_cleanup();
}

// ---- libcurl's functions, as this program calls them ----
// Those that make a handle give none while the library is missing; the others are reached
// with a handle only, but answer as for a bad one all the same.

CURL* curl_easy_init() {
  const auto call = Library().curl_easy_init;
  return call != nullptr ? call() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
  if (const auto call = Library().curl_easy_cleanup) call(curl);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  const auto call = Library().curl_easy_setopt;
  if (call == nullptr) return CURLE_FAILED_INIT;
  // The option's number says the type of its one argument, as libcurl reads it.
  va_list arguments;
  va_start(arguments, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = call(curl, option, va_arg(arguments, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    code = call(curl, option, va_arg(arguments, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    code = call(curl, option, va_arg(arguments, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    code = call(curl, option, va_arg(arguments, curl_off_t));
  } else {
    code = call(curl, option, va_arg(arguments, void*));
  }
  va_end(arguments);
  return code;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  const auto call = Library().curl_easy_getinfo;
  if (call == nullptr) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  const CURLcode code = call(curl, info, va_arg(arguments, void*));  // always where to write
  va_end(arguments);
  return code;
}

const char* curl_easy_strerror(CURLcode code) {
  const auto call = Library().curl_easy_strerror;
  return call != nullptr ? call(code) : "libcurl could not be loaded";
}

CURLM* curl_multi_init() {
  const auto call = Library().curl_multi_init;
  return call != nullptr ? call() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  const auto call = Library().curl_multi_cleanup;
  return call != nullptr ? call(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  const auto call = Library().curl_multi_add_handle;
  return call != nullptr ? call(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  const auto call = Library().curl_multi_remove_handle;
  return call != nullptr ? call(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  const auto call = Library().curl_multi_perform;
  return call != nullptr ? call(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount,
                          int timeoutMs, int* ready) {
  const auto call = Library().curl_multi_poll;
  return call != nullptr ? call(multi, extra, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  const auto call = Library().curl_multi_info_read;
  return call != nullptr ? call(multi, queued) : nullptr;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  const auto call = Library().curl_slist_append;
  return call != nullptr ? call(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
  if (const auto call = Library().curl_slist_free_all) call(list);
}

CURLU* curl_url() {
  const auto call = Library().curl_url;
  return call != nullptr ? call() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
  if (const auto call = Library().curl_url_cleanup) call(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
  const auto call = Library().curl_url_set;
  return call != nullptr ? call(url, part, text, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
  const auto call = Library().curl_url_get;
  return call != nullptr ? call(url, part, text, flags) : CURLUE_BAD_HANDLE;
}

void curl_free(void* memory) {
  if (const auto call = Library().curl_free) call(memory);
}

curl_version_info_data* curl_version_info(CURLversion version) {
  const auto call = Library().curl_version_info;
  return call != nullptr ? call(version) : nullptr;
}
