# Sourced, not run: starts and stops a private MariaDB server in a folder of its own.
# It never touches a system server: every client and the server start with --no-defaults,
# and the server listens only on 127.0.0.1 and on its own socket.

# Prints a free TCP port on 127.0.0.1.
mariadb_free_port() {
  perl -MIO::Socket::INET -e 'my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 1) or die "no free port: $!"; print $s->sockport, "
"'
}

# True when something already listens on 127.0.0.1:$1.
mariadb_port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# mariadb_start DIR PORT [extra server options...]
# Initialises DIR/data once, starts the server and waits until its own socket answers.
mariadb_start() {
  local dir=$1 port=$2; shift 2
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # A server of its own temporary folder: a server starting removes the temporary tables it finds
  # in its folder, and in a shared /tmp those of another server's install, which then fails.
  mkdir -p "$dir/tmp"
  if [ ! -d "$dir/data/mysql" ]; then
    # A failed install leaves no half of one for the next try to start on.
    mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --user=root \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; rm -rf "$dir/data"; return 1; }
  fi
  if mariadb_port_in_use "$port"; then
    echo "mariadb-private: port $port is taken" >&2
    return 1
  fi
  local sock=${MARIADB_SOCKET:-$dir/mysqld.sock}
  mariadbd --no-defaults --user=root --datadir="$dir/data" --tmpdir="$dir/tmp" --port="$port" \
    --bind-address=127.0.0.1 --socket="$sock" --pid-file="$dir/mysqld.pid" \
    --log-error="$dir/error.log" --skip-name-resolve --innodb-buffer-pool-size=${MARIADB_BUFFER_POOL:-64M} \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci "$@" \
    </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 300); do
    if mariadb-admin --no-defaults -S "$sock" -uroot --connect-timeout=1 ping >/dev/null 2>&1; then
      MARIADB_DIR=$dir MARIADB_PORT=$port MARIADB_SOCK=$sock
      return 0
    fi
    sleep 0.1
  done
  echo "mariadb-private: the server did not start; its log:" >&2
  tail -n 30 "$dir/error.log" >&2
  return 1
}

# mariadb_stop DIR: stops the server of DIR by its own process id and waits for its pid file to go.
mariadb_stop() {
  local dir=$1 pid i
  [ -f "$dir/mysqld.pid" ] || return 0
  pid=$(cat "$dir/mysqld.pid" 2>/dev/null) || return 0
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
  for i in $(seq 1 600); do
    [ -f "$dir/mysqld.pid" ] || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  rm -f "$dir/mysqld.pid"
}

# mariadb_root DIR: a client on the private socket as root, further arguments passed on.
mariadb_root() {
  mariadb --no-defaults -S "$MARIADB_SOCK" -uroot "$@"
}

# mariadb_test_server DIR: a private server on a free port with the tests' user, and the
# environment the tests read to find it (Brazilian regional settings, Qt's offscreen platform).
mariadb_test_server() {
  local dir=$1 port
  port=$(mariadb_free_port)
  # Several test processes read periods on several connections each at once.
  mariadb_start "$dir" "$port" --max-connections=1000
  mariadb_root -e "CREATE USER 'teste'@'127.0.0.1' IDENTIFIED BY 'senha-de-teste';
                   GRANT ALL PRIVILEGES ON *.* TO 'teste'@'127.0.0.1' WITH GRANT OPTION;"
  export VERIFICAECF_TEST_HOST=127.0.0.1 VERIFICAECF_TEST_PORT=$port
  export VERIFICAECF_TEST_USER=teste VERIFICAECF_TEST_PASSWORD=senha-de-teste
  export VERIFICAECF_TEST_SOCKET=$MARIADB_SOCK VERIFICAECF_TEST_DATADIR=$dir
  export QT_QPA_PLATFORM=offscreen LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8
}
