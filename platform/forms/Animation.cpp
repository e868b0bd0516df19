/*
 * Shows a movie through QLabel, or paints a turning ring of twelve spokes when no valid movie is
 * loaded. Whether m_movie is null decides this in Play, Stop, isPlaying and paintEvent alike; the
 * timer drives only the ring.
 */
#include "Animation.h"

#include <QMovie>
#include <QPainter>
#include <QTimer>

Animation::Animation(QWidget *parent)
    : QLabel(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 12;
        update();
    });
    setMinimumSize(32, 32);
}

bool Animation::Open(const QString &fileName)
{
    Stop();
    // Deleting the movie clears the QPointer, so a failed load below leaves it null and the ring
    // takes over.
    delete m_movie;
    auto *movie = new QMovie(fileName, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    m_movie = movie;
    setMovie(movie);
    return true;
}

void Animation::Play()
{
    if (m_movie)
        m_movie->start();
    else
        m_timer->start();
}

void Animation::Stop()
{
    if (m_movie)
        m_movie->stop();
    m_timer->stop();
    update();
}

bool Animation::isPlaying() const
{
    return m_movie ? m_movie->state() == QMovie::Running : m_timer->isActive();
}

void Animation::paintEvent(QPaintEvent *e)
{
    if (m_movie) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect().center();
    const double r = std::min(width(), height()) / 2.0 - 2;
    for (int i = 0; i < 12; ++i) {
        QColor col = palette().color(QPalette::WindowText);
        // At phase 0 spoke 0 is faintest (1/12) and spoke 11 opaque (12/12); each phase moves this
        // one spoke clockwise.
        col.setAlphaF(((i + 12 - m_phase) % 12 + 1) / 12.0);
        p.setPen(QPen(col, 2));
        p.save();
        p.translate(c);
        p.rotate(i * 30.0);
        p.drawLine(QPointF(0, -r / 2), QPointF(0, -r));
        p.restore();
    }
}
