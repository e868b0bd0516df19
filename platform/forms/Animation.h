#pragma once
// An animation that plays a clip while the program waits. Clips in a format Qt reads (GIF, animated
// PNG) play as they are; for any other file, or none, a built-in busy indicator turns instead.

#include <QLabel>
#include <QPointer>

class QMovie;
class QTimer;

class Animation : public QLabel
{
    Q_OBJECT
public:
    explicit Animation(QWidget *parent = nullptr);

    // True when the file is played as it is, false when the busy indicator stands in.
    bool Open(const QString &fileName);
    void Play();
    void Stop();
    bool isPlaying() const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPointer<QMovie> m_movie;
    QTimer *m_timer;
    int m_phase = 0;
};
