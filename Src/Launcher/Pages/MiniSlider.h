#pragma once

#include <QJsonArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;

namespace Kestavorn::Launcher
{
    /// How long a slide shows, how long the fade lasts, and how long an inactive slideshow
    /// waits before trying to switch again.
    struct MiniSliderTimings
    {
        int ShowMs = 5000;
        int FadeMs = 1000;
        int InactiveRetryMs = 6000;
    };

    /// The slideshow of an edition's main view: a 462 x 282 picture area showing the slides of
    /// one "GetSlides" answer in turn, each for five seconds, with a one-second cross-fade, and
    /// opening the current slide's web link when clicked. Only an active slideshow switches.
    /// Its timer and fade are its children: nothing of them runs after it is destroyed.
    /// GUI thread only.
    class MiniSlider : public QWidget
    {
        Q_OBJECT

    public:
        using Timings = MiniSliderTimings;

        /// p_Slides: the service's "Slides" array; each element's "PictureURL" (a file on the
        /// picture host) and "AssociatedUrl" (its link) are read.
        explicit MiniSlider(QJsonArray const& p_Slides, QWidget* p_Parent = nullptr, Timings p_Timings = Timings());
        ~MiniSlider() override;

        /// Switching happens only while active.
        void SetActive(bool p_Active);
        bool IsActive() const { return m_Active; }

        /// Prepares the two picture labels and arms the first switch; runs once, when every
        /// slide's picture has arrived or failed.
        void StartAnimation();
        /// Moves to the next slide with a cross-fade, or waits while inactive.
        void SwitchSlide();

        int CurrentSlide() const { return m_CurrentSlide; }
        int SlideCount() const { return static_cast<int>(m_Slides.size()); }
        bool IsStarted() const { return m_Started; }

    private:
        struct MiniSliderSlide
        {
            QPixmap Picture;      ///< null when it failed: the placeholder shows instead
            bool Arrived = false; ///< its picture came, or failed for good
            QString Link;         ///< the slide's "AssociatedUrl", possibly empty
        };

        void BuildForm();
        void RequestPicture(int p_Index, QString const& p_PictureUrl);
        void OnPictureArrived(int p_Index, QPixmap const* p_Picture);
        void OnFadeFinished();
        void OnClicked();
        void Show(QLabel* p_Label, int p_Index);

        std::vector<MiniSliderSlide> m_Slides;
        int m_CurrentSlide = 0;
        bool m_Active = false;
        bool m_Started = false;
        Timings m_Timings;
        QPixmap m_Placeholder;
        QLabel* m_ImageBot = nullptr;
        QLabel* m_ImageTop = nullptr;
        QToolButton* m_ClickHandler = nullptr;
        QGraphicsOpacityEffect* m_TopOpacity = nullptr;
        QPropertyAnimation* m_Fade = nullptr;
        QTimer* m_SwitchTimer = nullptr;
    };
}
