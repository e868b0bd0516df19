#pragma once
// A progress bar with the Min, Max and Value the export window sets.

#include <QProgressBar>

class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr)
        : QProgressBar(parent)
    {
        setTextVisible(false);
        setRange(0, 100);
    }
    int Min() const { return minimum(); }
    void setMin(int v) { setMinimum(v); }
    int Max() const { return maximum(); }
    void setMax(int v) { setMaximum(v); }
    int Value() const { return value(); }
    // Values outside the range are kept inside it.
    void setValueClamped(int v) { setValue(qBound(minimum(), v, maximum())); }
};
