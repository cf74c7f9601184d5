#pragma once
// A shared library loaded at run time by its file name, through the
// system's library search, and its functions bound by name, so that the
// program runs where the library is missing and says why when it is needed.
// A loaded library stays loaded until the process ends: a driver library
// may keep threads of its own that must not lose their code.

#include <QString>
#include <QStringList>

class RuntimeLibrary
{
public:
    // Loads `fileName` ("libudev.so.1"); on Windows from the system's
    // default folders only, never the current one.
    explicit RuntimeLibrary(const QString &fileName);

    bool loaded() const { return m_handle != nullptr; }

    // Binds `function` to the symbol `name`; one that is missing makes the
    // library unusable and is named by error().
    template <typename F> bool require(F &function, const char *name)
    {
        function = reinterpret_cast<F>(symbol(name));
        if (!function && loaded())
            m_missing << QLatin1String(name);
        return function != nullptr;
    }
    // Binds `function` to `name` where the library has it; null otherwise.
    template <typename F> bool offer(F &function, const char *name)
    {
        function = reinterpret_cast<F>(symbol(name));
        return function != nullptr;
    }

    // Loaded, with every required function.
    bool usable() const { return loaded() && m_missing.isEmpty(); }
    // Why it is not usable: "libx.so.1 cannot be loaded: ..." or
    // "libx.so.1 lacks f, g"; empty when it is.
    QString error() const;
    // The parts of that, for a caller that words it its own way: the
    // system's reason why the file did not load, and the required
    // functions it lacks.
    QString loadError() const { return m_loadError; }
    QStringList missing() const { return m_missing; }
    // The file itself was not found where the system looks (Windows says
    // so apart from other reasons; elsewhere always false).
    bool fileMissing() const { return m_fileMissing; }

private:
    void *symbol(const char *name) const;

    QString m_fileName;
    void *m_handle = nullptr;
    QString m_loadError;
    QStringList m_missing;
    bool m_fileMissing = false;
};
