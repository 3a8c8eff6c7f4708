#pragma once

#include "Application.h"

#include <QString>

namespace Kestavorn::TestKit
{
    /// The smallest concrete Application: answers its pure operations with fixed values and
    /// counts Init calls, for driving the launcher's host and task queues in tests.
    class FakeApplication : public Launcher::Application
    {
        Q_OBJECT

    public:
        explicit FakeApplication(QString const& p_Name = QStringLiteral("Fake"),
                                 QString const& p_Key = QStringLiteral("fake"));

        void Init() override { ++InitCalls; }
        void Uninit() override {}
        QString GetRessource(Launcher::ApplicationRessource::Type) override { return QString(); }
        std::vector<Launcher::ApplicationManifestLocale> GetAvailableLocales() const override { return {}; }
        QString GetAppLocale() override { return QStringLiteral("enUS"); }
        void SetAppLocale(QString) override {}

        int InitCalls = 0;
    };
}
