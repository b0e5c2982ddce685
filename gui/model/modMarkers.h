// modMarkers: the namespace markers of a WAD directory.
//
// A marker is an empty lump whose name ends in "_START" or "_END"; what comes
// before that ending names its namespace, a doubled letter counting as the
// single one (PP_START opens the same patch namespace as P_START). Names are
// compared as given: a marker stored in lower case is no marker, as the
// ports that look markers up by their upper-case names see it.
#pragma once

#include <string>
#include <string_view>

bool IsStartMarker(std::string_view Name);
bool IsEndMarker(std::string_view Name);
inline bool IsMarker(std::string_view Name) { return IsStartMarker(Name) || IsEndMarker(Name); }

// "P" for P_START, PP_START, P_END and PP_END; "TX" for TX_START; empty for a
// name that is no marker.
std::string MarkerNamespace(std::string_view Name);
