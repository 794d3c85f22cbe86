#!/usr/bin/env bash
# Makes in folder $1 what the encrypted connection's tests need: a certificate authority (ca.pem),
# a server certificate it signed for 127.0.0.1 (servidor.pem, servidor.key), and another authority
# that signed nothing of it (outra-ca.pem). Valid for two days from now.
set -euo pipefail
cd "$1"
chave=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${chave[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=CA de teste do verificaecf"
openssl req -x509 "${chave[@]}" -keyout outra-ca.key -out outra-ca.pem -days 2 -subj "/CN=Outra CA de teste"
openssl req "${chave[@]}" -keyout servidor.key -out servidor.csr -subj "/CN=127.0.0.1"
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >servidor.ext
openssl x509 -req -in servidor.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile servidor.ext \
  -out servidor.pem
