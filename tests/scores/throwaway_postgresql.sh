#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL cluster of its own, made by
# pg_virtualenv and dropped when the command ends, with the PG* variables
# set for it:
#
#   throwaway_postgresql.sh COMMAND [ARG...]
#
# The cluster shares nothing with any other on the machine, so suites run
# at once (two build folders, two clones, CI beside a developer, as root or
# not) never meet: its configuration, data and log are in a temporary
# folder even as root (-t; as root pg_virtualenv would otherwise make the
# one cluster 15/regress in /etc/postgresql and /var/lib/postgresql), and it
# listens on no TCP port, whose choice two clusters made at once can share:
# its socket and pid file are in a folder of this run's own (mode 0700),
# which PGHOST names. Only the folder's owner (the cluster's, as root
# postgres) and root reach that socket, so it asks no password.
set -euo pipefail

[ $# -gt 0 ] || {
  echo "usage: throwaway_postgresql.sh COMMAND [ARG...]" >&2
  exit 2
}
command -v pg_virtualenv >/dev/null || {
  echo "throwaway_postgresql: pg_virtualenv is missing (Debian: postgresql)" >&2
  exit 1
}

# A short path: a socket's path has room for about 100 bytes.
sockets=$(mktemp -d /tmp/zorbin-pg.XXXXXX)
trap 'rm -rf "$sockets"' EXIT
# As root, the cluster runs as postgres.
[ "$(id -u)" -ne 0 ] || chown postgres:postgres "$sockets"

# listen_addresses ' ' is an empty list (pg_createcluster drops an empty
# value).
pg_virtualenv -t -i "--auth-local=trust --auth-host=scram-sha-256" -o "listen_addresses= " \
  -o "unix_socket_directories=$sockets" -o "external_pid_file=$sockets/postgresql.pid" \
  env PGHOST="$sockets" "$@"
