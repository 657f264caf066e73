/*
 * Names the three outcomes of an ordering as signed integers around zero.
 */
#pragma once

enum NSComparisonResult : int {
    NSOrderedAscending = -1,
    NSOrderedSame = 0,
    NSOrderedDescending = 1,
};
