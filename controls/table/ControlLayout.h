#pragma once
// The table control's sizes and their guards: which edges of the host form it keeps its distance to
// (AutoResize, Right, Bottom), the host form's saved size (SizeParent), when the size grip shows, the
// screen's scale for the cell's place in twips, and how many grid lines fit the grid's height. It places
// no widget itself: tbvLayout.cpp and tbvSizing.cpp ask it and move the inner controls.

#include "Variant.h"
#include "WindowHandle.h"

#include <QScopedValueRollback>

#include <optional>

class ControlLayout
{
public:
    enum Axes { Horizontal = 1, Vertical = 2, BothAxes = 3 };
    // What the hidden service entry Aux 5 says of the size grip.
    enum GripMode { GripByAnchoring = 0, GripNever = 1, GripAlways = 2 };

    // ---- the distances to the host form's edges ----
    int AutoResize() const { return m_autoResize; }
    void setAutoResize(int axes) { m_autoResize = axes; }
    bool KeepsRight() const { return (m_autoResize & Horizontal) != 0; }
    bool KeepsBottom() const { return (m_autoResize & Vertical) != 0; }
    // The distance kept to an edge; only meaningful on an axis the control keeps.
    double KeptRight() const { return m_right; }
    double KeptBottom() const { return m_bottom; }
    void setKeptRight(double twips) { m_right = twips; }
    void setKeptBottom(double twips) { m_bottom = twips; }
    // Right and Bottom as the host reads them: the kept distance on a kept axis, else what the control's
    // place on the form measures.
    double Right(double measured) const { return KeepsRight() ? m_right : measured; }
    double Bottom(double measured) const { return KeepsBottom() ? m_bottom : measured; }
    // The distance from a control's far edge to the form's: form extent less start and extent.
    static double Distance(double formExtent, double start, double extent);
    // The control's extent that leaves `distance` to the form's edge; never below 0.
    static double ExtentFor(double formExtent, double start, double distance);
    // In design: what the developer sees now is what the program keeps.
    void KeepDesignDistances(double formWidth, double formHeight, double left, double top, double width,
                             double height);

    // ---- the host form's size (SizeParent) ----
    // Empty on an axis whose size is not kept.
    const Variant &ParentWidth() const { return m_parentWidth; }
    const Variant &ParentHeight() const { return m_parentHeight; }
    void setParentWidth(const Variant &twips) { m_parentWidth = twips; }
    void setParentHeight(const Variant &twips) { m_parentHeight = twips; }
    // Keeps the host's present size on the axes given and forgets it on the others.
    void KeepParentSize(int axes, double formWidth, double formHeight);
    // 1 when the host's width is kept, plus 2 when its height is.
    int KeptParentAxes() const;

    // ---- the size grip ----
    int Grip() const { return m_gripMode; }
    // The host window whose maximized state hides the grip, when Aux 5 named one.
    Hwnd HostWindow() const { return m_hostWindow; }
    void setGrip(int mode) { m_gripMode = mode; }
    void setHostWindow(Hwnd window) { m_hostWindow = window; }
    // Whether the grip shows on a host that is not maximized: as Aux 5 said, or by default when the
    // control keeps both distances and touches both edges (`right` and `bottom` are read only then).
    template<typename ReadRight, typename ReadBottom>
    bool GripShown(const ReadRight &right, const ReadBottom &bottom) const
    {
        switch (m_gripMode) {
        case GripNever:
            return false;
        case GripAlways:
            return true;
        default:
            return m_autoResize == BothAxes && bottom() <= 0 && right() <= 0;
        }
    }

    // ---- the screen's scale ----
    // Twips per pixel times the screen's pixels per inch over 1440: 1 where the two agree.
    static double DpiFactor(double twipsPerPixel, double dotsPerInch);
    double DpiFactorX() const { return m_dpiFactorX; }
    double DpiFactorY() const { return m_dpiFactorY; }
    void setDpiFactors(double x, double y)
    {
        m_dpiFactorX = x;
        m_dpiFactorY = y;
    }

    // ---- the grid's lines ----
    // The lines that fit a grid `heightTwips` high below its heading row of `rowHeightTwips`; halves
    // round to even, as the run time rounds. None while the row height is not known.
    static std::optional<int> LinesFitting(double heightTwips, double rowHeightTwips);
    // True when the control's height differs from the one the lines were last fitted to, which it
    // notes.
    bool HeightChanged(double height);
    // While one lives the grid's rows change for the fit (or the control sets the grid's row itself):
    // the grid's cell events and the record activation stay out. Nested guards keep the outer one.
    class Fitting : QScopedValueRollback<bool>
    {
    public:
        explicit Fitting(ControlLayout &layout)
            : QScopedValueRollback<bool>(layout.m_fittingLines, true)
        {
        }
    };
    bool FittingLines() const { return m_fittingLines; }

private:
    int m_autoResize = 0;
    double m_right = 0, m_bottom = 0;
    Variant m_parentWidth, m_parentHeight;
    int m_gripMode = GripByAnchoring;
    Hwnd m_hostWindow = 0;
    double m_dpiFactorX = 1, m_dpiFactorY = 1;
    double m_lastFittedHeight = -1;
    bool m_fittingLines = false;
};
