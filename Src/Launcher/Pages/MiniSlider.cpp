/*
 * Runs a cross-fading slideshow with two stacked picture labels and a transparent click button on
 * top. The constructor records every slide's link, then requests each picture; once every slide
 * has an answer, StartAnimation arms a single-shot timer. On each timeout, SwitchSlide loads the
 * next slide into the bottom label and fades the top label out. When the fade ends, OnFadeFinished
 * puts that slide on the top label and re-arms the timer; failed pictures show the placeholder.
 */
#include "MiniSlider.h"

#include "Helper/RemotePixmap.h"
#include "PageResources.h"
#include "PageSupport.h"
#include "Platform.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace Kestavorn::Launcher
{
    namespace
    {
        QString const s_StyleSheet = QStringLiteral("#Frame, #FrameBorder { border-radius: 3px; border: 1px solid #354551; }\n"
                                                    "#Image { border-radius: 3px; }");

        // Both labels share this rectangle, one pixel inside the 462 x 282 frame, so they overlap
        // exactly; the one created later is drawn on top.
        QLabel* SlideLabel(QWidget* p_Frame, QString const& p_Name, QPixmap const& p_Placeholder)
        {
            QLabel* l_Label = new QLabel(p_Frame);
            l_Label->setObjectName(p_Name);
            l_Label->setGeometry(1, 1, 460, 280);
            l_Label->setScaledContents(true);
            l_Label->setPixmap(p_Placeholder);
            return l_Label;
        }
    }

    MiniSlider::MiniSlider(QJsonArray const& p_Slides, QWidget* p_Parent, Timings p_Timings)
        : QWidget(p_Parent), m_Timings(p_Timings)
    {
        LoadPageResources();
        m_Placeholder = QPixmap(QStringLiteral(":/new/assets/Assets/Placeholder.png"));
        BuildForm();

        m_SwitchTimer = new QTimer(this);
        m_SwitchTimer->setObjectName(QStringLiteral("SlideTimer"));
        // Single shot: each step re-arms it, so the show, fade and retry periods never overlap.
        m_SwitchTimer->setSingleShot(true);
        connect(m_SwitchTimer, &QTimer::timeout, this, &MiniSlider::SwitchSlide);
        connect(m_ClickHandler, &QToolButton::clicked, this, &MiniSlider::OnClicked);

        // All slides first: a picture from the disk cache arrives while it is asked for, and
        // the slideshow may only start once the whole array is known.
        for (QJsonValue const& l_Value : p_Slides)
            m_Slides.push_back(MiniSliderSlide{ QPixmap(), false, l_Value.toObject().value(QStringLiteral("AssociatedUrl")).toString() });
        // An empty array asks for nothing, so nothing here starts the show and the placeholder
        // stays.
        for (int l_Index = 0; l_Index < SlideCount(); ++l_Index)
            RequestPicture(l_Index, p_Slides.at(l_Index).toObject().value(QStringLiteral("PictureURL")).toString());
    }

    MiniSlider::~MiniSlider() = default;

    void MiniSlider::BuildForm()
    {
        setObjectName(QStringLiteral("MiniSlider"));
        setWindowTitle(QStringLiteral("MiniSlider"));
        setProperty("class", QStringLiteral("BlueFram"));
        setFixedSize(462, 282);
        setStyleSheet(s_StyleSheet);

        QGridLayout* l_Grid = new QGridLayout(this);
        l_Grid->setSpacing(0);
        l_Grid->setContentsMargins(0, 0, 0, 0);
        QFrame* l_Frame = new QFrame(this);
        l_Frame->setObjectName(QStringLiteral("Frame"));
        l_Frame->setFixedSize(462, 282);
        l_Frame->setFrameShape(QFrame::NoFrame);
        l_Grid->addWidget(l_Frame, 0, 0);

        QFrame* l_Border = new QFrame(l_Frame);
        l_Border->setObjectName(QStringLiteral("FrameBorder"));
        l_Border->setGeometry(0, 0, 462, 282);
        l_Border->setFrameShape(QFrame::NoFrame);
        m_ImageBot = SlideLabel(l_Frame, QStringLiteral("ImageBot"), m_Placeholder);
        m_ImageTop = SlideLabel(l_Frame, QStringLiteral("ImageTop"), m_Placeholder);
        m_ClickHandler = new QToolButton(l_Frame);
        m_ClickHandler->setObjectName(QStringLiteral("ClickHandler"));
        m_ClickHandler->setGeometry(0, 0, 462, 282);
        m_ClickHandler->setCursor(Qt::PointingHandCursor);
        m_ClickHandler->setStyleSheet(QStringLiteral("\tbackground-color: none;\n\tborder: none;"));
        // Raised above both labels so it receives every click.
        m_ClickHandler->raise();
    }

    void MiniSlider::RequestPicture(int p_Index, QString const& p_PictureUrl)
    {
        QString const l_Address = Platform::PictureHost() + QStringLiteral("/assets/img/slides/") + p_PictureUrl;
        Helper::RemotePixmap::GetSingleton()->GetPixmap(
            l_Address, this, [this, p_Index](QPixmap* p_Picture) { OnPictureArrived(p_Index, p_Picture); });
    }

    void MiniSlider::OnPictureArrived(int p_Index, QPixmap const* p_Picture)
    {
        // at() bounds-checks the index the request captured. It is in range because every slide
        // exists before any picture is asked for.
        MiniSliderSlide& l_Slide = m_Slides.at(static_cast<std::size_t>(p_Index));
        // A failed picture counts as arrived: one missing picture must not hold the others.
        l_Slide.Picture = p_Picture ? *p_Picture : QPixmap();
        l_Slide.Arrived = true;
        bool const l_AllArrived =
            std::all_of(m_Slides.begin(), m_Slides.end(), [](MiniSliderSlide const& p_Slide) { return p_Slide.Arrived; });
        // m_Started keeps a repeated answer from restarting the show.
        if (l_AllArrived && !m_Started)
            StartAnimation();
    }

    void MiniSlider::SetActive(bool p_Active)
    {
        // Only the flag changes; the pending timer tick reads it, so a paused show moves on at its
        // next tick.
        m_Active = p_Active;
    }

    void MiniSlider::StartAnimation()
    {
        if (m_Started)
            return;
        m_Started = true;
        // m_Started is set before these early returns, so an empty or one-slide show is never
        // prepared again.
        if (m_Slides.empty())
            return;
        if (m_Slides.size() == 1)
        {
            // With one slide no fade or timer is made, so SwitchSlide returns at once.
            Show(m_ImageTop, 0);
            return;
        }

        Show(m_ImageBot, 0);
        Show(m_ImageTop, 0);
        m_ImageTop->setAttribute(Qt::WA_TranslucentBackground);
        m_ImageTop->setAutoFillBackground(true);
        m_TopOpacity = new QGraphicsOpacityEffect(m_ImageTop);
        m_TopOpacity->setOpacity(0.5);
        m_ImageTop->setGraphicsEffect(m_TopOpacity);

        // Opacity runs from 1 to 0 on the top label, uncovering the bottom one.
        m_Fade = new QPropertyAnimation(m_TopOpacity, "opacity", this);
        m_Fade->setObjectName(QStringLiteral("SlideFade"));
        m_Fade->setDuration(m_Timings.FadeMs);
        m_Fade->setStartValue(1.0);
        m_Fade->setEndValue(0.0);
        connect(m_Fade, &QPropertyAnimation::finished, this, &MiniSlider::OnFadeFinished);
        m_SwitchTimer->start(m_Timings.ShowMs);
    }

    void MiniSlider::SwitchSlide()
    {
        // Only a started show of two slides or more has anything to switch to.
        if (!m_Fade)
            return;
        // The index moves on before the active check, so while inactive it advances once per retry
        // without anything being shown.
        m_CurrentSlide = (m_CurrentSlide + 1) % SlideCount();
        if (!m_Active)
        {
            m_SwitchTimer->start(m_Timings.InactiveRetryMs);
            return;
        }
        Show(m_ImageBot, m_CurrentSlide);
        m_Fade->start();
    }

    void MiniSlider::OnFadeFinished()
    {
        // The top label is made nearly opaque again and given the same slide the bottom shows, so
        // the swap does not show.
        m_TopOpacity->setOpacity(0.99);
        Show(m_ImageTop, m_CurrentSlide);
        m_SwitchTimer->start(m_Timings.ShowMs);
    }

    void MiniSlider::OnClicked()
    {
        // False with no slides, so an empty show ignores clicks; during a fade, the incoming
        // slide's link opens.
        if (m_CurrentSlide < SlideCount())
            OpenWebLink(m_Slides.at(static_cast<std::size_t>(m_CurrentSlide)).Link);
    }

    void MiniSlider::Show(QLabel* p_Label, int p_Index)
    {
        QPixmap const& l_Picture = m_Slides.at(static_cast<std::size_t>(p_Index)).Picture;
        // at() throws for an index out of range. Callers pass 0 only when at least one slide
        // exists, and SwitchSlide wraps with a modulo.
        p_Label->setPixmap(l_Picture.isNull() ? m_Placeholder : l_Picture);
    }
}
