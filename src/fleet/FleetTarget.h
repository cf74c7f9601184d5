#pragma once
// The fleet database as the operator names it: a libpq connection string
// ("host=db dbname=fleet user=bench7 sslmode=verify-full") or URI
// ("postgresql://bench7@db/fleet?sslmode=verify-full"), from
// FLASH_FIRMWARE_FLEET or --fleet. A password is never taken from it (it
// would show in the process list, the shell's history and the settings):
// libpq finds it in ~/.pgpass, the file PGPASSFILE names, or a service
// file. TLS is as sslmode says (libpq's default "prefer": TLS when the
// server offers it).
//
// What the program adds where the string says nothing: a time limit for
// connecting and TCP keepalives, so that a server that stops answering is
// noticed, and its own application_name.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct FleetTarget
{
    // The environment variable that names the fleet database.
    static constexpr char Variable[] = "FLASH_FIRMWARE_FLEET";
    // The connect time limit, in seconds, where the string gives none.
    static constexpr int DefaultConnectSeconds = 10;

    // Reads `text`; an empty text names no fleet. On a string that cannot
    // be read, or one holding a password, `error` says why and valid() is
    // false.
    static FleetTarget parse(const QString &text);
    // FLASH_FIRMWARE_FLEET (empty is the same as unset).
    static FleetTarget fromEnvironment();

    bool named() const { return !keywords.isEmpty() || !error.isEmpty(); }
    bool valid() const { return !keywords.isEmpty() && error.isEmpty(); }

    // For libpq (PQconnectStartParams with expand_dbname 0): the string's
    // own settings and the program's additions.
    QList<QByteArray> keywords;
    QList<QByteArray> values;
    // The database as messages name it: its settings without anything
    // secret, e.g. "host=db port=5432 dbname=fleet user=bench7".
    QString shown;
    // How long connecting may take, in seconds (connect_timeout).
    int connectSeconds = DefaultConnectSeconds;
    // How long a reader of the fleet waits for a word from the server once
    // connected (a server that accepted and stopped answering): three times
    // the connect limit, 30 seconds unless the string sets connect_timeout.
    int answerSeconds() const { return 3 * connectSeconds; }
    QString error;
};
