#pragma once
// The errors of the common controls' keyed collections (a tree's nodes, an image list's pictures).

constexpr int errElementNotFound = 35601;
constexpr int errKeyNotUnique = 35602;
