/*
 * Recognises marker names by their ending and strips that ending to get the namespace.
 */
#include "modMarkers.h"

namespace {

constexpr std::string_view StartTail = "_START", EndTail = "_END";

}  // namespace

// The strict comparison demands at least one character before the ending, so a bare "_START" is no
// marker.
bool IsStartMarker(std::string_view Name) { return Name.size() > StartTail.size() && Name.ends_with(StartTail); }

bool IsEndMarker(std::string_view Name) { return Name.size() > EndTail.size() && Name.ends_with(EndTail); }

std::string MarkerNamespace(std::string_view Name) {
    std::string_view space;
    if (IsStartMarker(Name)) space = Name.substr(0, Name.size() - StartTail.size());
    else if (IsEndMarker(Name)) space = Name.substr(0, Name.size() - EndTail.size());
    // "FF_END" leaves "FF" and becomes "F"; "TX" stays whole because its letters differ.
    if (space.size() == 2 && space[0] == space[1]) space.remove_suffix(1);
    return std::string(space);
}
