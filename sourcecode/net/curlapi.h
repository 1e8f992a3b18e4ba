// The part of libcurl the game uses, as a table of functions. libcurl and
// its TLS stack are large and the network is first needed after the first
// dialog, so the game does not link them: they come with the small module
// tarnwick-curl.so, loaded on first use (see download.h).
#pragma once

#include <curl/curl.h>

inline constexpr int kCurlApiVersion = 1;

struct TarnwickCurlApi {
  int version;
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* curl);
  void (*easy_reset)(CURL* curl);
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* line);
  void (*slist_free_all)(curl_slist* list);
};

// The module's one entry point: the table, or null when the module was
// built for another version of it.
extern "C" const TarnwickCurlApi* tarnwick_curl_api(int version);
inline constexpr const char* kCurlApiSymbol = "tarnwick_curl_api";
