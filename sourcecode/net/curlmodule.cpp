// tarnwick-curl.so: hands libcurl's functions to the game (curlapi.h).
#include "curlapi.h"

namespace {
// Filled by position, so the entries must keep the member order of TarnwickCurlApi.
const TarnwickCurlApi kApi = {
    kCurlApiVersion,     &curl_global_init, &curl_easy_init,     &curl_easy_cleanup,
    &curl_easy_reset,    &curl_easy_setopt, &curl_easy_perform,  &curl_easy_getinfo,
    &curl_easy_strerror, &curl_slist_append, &curl_slist_free_all,
};
}  // namespace

extern "C" __attribute__((visibility("default"))) const TarnwickCurlApi* tarnwick_curl_api(int version) {
  // The version is checked before the table is handed out, so a caller never reads a mismatched
  // layout.
  return version == kCurlApiVersion ? &kApi : nullptr;
}
