// Remote file requests and file downloads of Application: filled in with the downloader.
#include "Application.h"

namespace Kestavorn::Launcher
{
    HTTP_GetRemotefileContentRequest* Application::GetRemoteFileContent(QString, std::function<void(QString, QByteArray*)>,
                                                                        std::function<void(int)>)
    {
        return nullptr;
    }

    void Application::GetRemoteFileSize(QString, std::function<void(QString, quint64)>)
    {
    }

    HTTP_DownloadFileRequest* Application::DownloadFile(QString, QString, bool)
    {
        return nullptr;
    }

    void Application::HTTP_GetContent_OnReadyRead() {}
    void Application::HTTP_GetContent_DownloadFinished() {}
    void Application::HTTP_GetContentSize_MedaDataChanged() {}
}
