// clsDuplicateReview: every differing duplicate of a run, shown at once.
//
// With "Review duplicates in a list" on, the run loads every PWAD and then
// hands the host one review: Items holds each duplicate the one-by-one dialog
// would have asked about, in the order it would have asked them, each with its
// answer (Selection 0 until the user chooses). The host lets the user change
// any answer (a choice, a rename: Always, RestOfPWAD and Back mean nothing
// here) and calls Refresh after changing answers: an answer can change what a
// later PWAD's entry of the same name is compared with, so Refresh derives the
// items again from the answers given so far (matched by PWAD, kind, name and
// occurrence, whatever order the host left Items in),
// and a later entry may appear, change its left side or leave the list as an
// exact duplicate. When the host returns, the run merges as the dialog would
// have with these answers, so the destination is the same.
//
// The questions' lists and sources are valid only while the review is shown.
#pragma once

#include "clsDuplicateQuestion.h"

#include <cstdint>
#include <functional>
#include <vector>

struct clsReviewItem {
    clsDuplicateQuestion Question;
    std::int32_t PWAD = 0; // its PWAD's place in the PWAD list, from 0
    clsDuplicateAnswer Answer;
    // How many duplicates of this PWAD, kind and name come before it (a PWAD of
    // several blocks can bring a name twice). With PWAD, Question.Kind and
    // Question.Name it says which item an answer belongs to, so the host may
    // sort or filter Items as it likes.
    std::int32_t Occurrence = 0;
};

struct clsDuplicateReview {
    std::vector<clsReviewItem> Items;
    std::function<void()> Refresh;
};
