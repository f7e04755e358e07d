#pragma once
// libcurl, and the thirty-odd libraries it brings, load the first time a curl function is
// called rather than when a program starts: most runs never parse or fetch a URL, and loading
// it would cost them most of their start-up. CurlOnDemand.cpp defines the curl functions this
// program calls; each loads the library once and forwards to it.

#include <string>

// Empty when libcurl is loaded (loading it now if need be), else what kept it from loading.
// Before it has loaded, the functions that make a handle return none.
std::string CurlLoadProblem();

// At a program's end: releases libcurl's global state, when it was loaded.
void ReleaseCurlIfLoaded();
