/*
 * Computes edge distances, stretched extents and grid line counts from sizes its callers measure,
 * and keeps a few of them; ExtentFor undoes Distance until its floor of 0 takes hold.
 */
#include "ControlLayout.h"

#include <algorithm>
#include <cmath>

double ControlLayout::Distance(double formExtent, double start, double extent)
{
    return formExtent - (start + extent);
}

double ControlLayout::ExtentFor(double formExtent, double start, double distance)
{
    return std::max(0.0, formExtent - start - distance);
}

void ControlLayout::KeepDesignDistances(double formWidth, double formHeight, double left, double top,
                                        double width, double height)
{
    m_bottom = Distance(formHeight, top, height);
    m_right = Distance(formWidth, left, width);
}

void ControlLayout::KeepParentSize(int axes, double formWidth, double formHeight)
{
    m_parentWidth = (axes & Horizontal) ? Variant(float(formWidth)) : Variant();
    m_parentHeight = (axes & Vertical) ? Variant(float(formHeight)) : Variant();
}

int ControlLayout::KeptParentAxes() const
{
    return (m_parentWidth.isEmpty() ? 0 : Horizontal) | (m_parentHeight.isEmpty() ? 0 : Vertical);
}

double ControlLayout::DpiFactor(double twipsPerPixel, double dotsPerInch)
{
    return twipsPerPixel * dotsPerInch / 1440.0;
}

std::optional<int> ControlLayout::LinesFitting(double heightTwips, double rowHeightTwips)
{
    // Written as a negation so that NaN is turned away along with zero and negative heights.
    if (!(rowHeightTwips > 0))
        return std::nullopt;
    // The 1 taken off is the heading row: 840 over 240 less 1 is 2.5, which rounds to 2.
    return int(std::nearbyint(heightTwips / rowHeightTwips - 1));
}

bool ControlLayout::HeightChanged(double height)
{
    // The initial -1 makes a first height of 0 or more count as changed.
    if (height == m_lastFittedHeight)
        return false;
    m_lastFittedHeight = height;
    return true;
}
