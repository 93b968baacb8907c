#!/bin/sh
# Makes a throw-away certificate authority and server certificates for the TLS tests in folder $1:
#   ca.pem                         the authority the tests trust (and nothing else)
#   good.pem, good.key             localhost and 127.0.0.1, valid now, signed by the authority
#   expired.pem, expired.key       the same names, valid only in January 2020
#   notyet.pem, notyet.key         the same names, valid only in January 2099
#   chained.pem, chained.key       the same names, signed by intermediate.pem, which the authority
#                                  signed; chained.pem holds both, as a server sends them
#   wrongname.pem, wrongname.key   other.example only, valid now, signed by the authority
#   wildcard.pem, wildcard.key     *.example.org and the partial wildcard m*.example.net (common name
#                                  wildcard.example.com), signed by the authority
#   cnonly.pem, cnonly.key         no alternative names, the common name cn.example.org, signed by the authority
#   selfsigned.pem, selfsigned.key localhost and 127.0.0.1, valid now, signed by itself
#   weakrsa.pem, weakrsa.key       like good, with a 1024-bit RSA key
#   sha1.pem, sha1.key             like good, signed by the authority with SHA-1
#   md5.pem, md5.key               like good, signed by the authority with MD5
#   dsachain.pem, dsachain.key     like good, signed by dsaca.pem (an intermediate authority with a
#                                  1024-bit DSA key, signed by the authority); dsachain.pem holds both
# Keys are made anew at every run; nothing here is secret or kept.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
rm -rf ca.db && mkdir ca.db
: > ca.db/index.txt
echo 1000 > ca.db/serial

cat > ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
dir = ca.db
database = $dir/index.txt
serial = $dir/serial
new_certs_dir = $dir
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[any]
commonName = supplied
[server_local]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
[server_other]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:other.example
[server_wildcard]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:*.example.org,DNS:m*.example.net
[server_cnonly]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
[authority]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[intermediate]
basicConstraints = critical,CA:TRUE,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
# The authority signs with RSA: Wine 8 refuses an ECDSA signature whose r or s is shorter than 32
# bytes (about one in 128), so certificates signed with EC keys would fail now and then under Wine.
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "/CN=Delvorin Test Authority" \
    -config ca.cnf -extensions authority 2>/dev/null

# name, subject, extensions, then the dates openssl ca takes (empty: from now on, for 30 days);
# signed by $issuer, with a key made by $key
issuer=ca key=$ec md=sha256
issue() {
    openssl req -new $key -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
    if [ -n "${4:-}" ]; then dates="-startdate $4 -enddate $5"; else dates="-days 30"; fi
    openssl ca -batch -config ca.cnf -cert "$issuer.pem" -keyfile "$issuer.key" -in "$1.csr" -out "$1.pem" -notext \
        -extensions "$3" -md "$md" $dates 2>/dev/null
    rm -f "$1.csr"
}
issue good "/CN=localhost" server_local
issue expired "/CN=localhost" server_local 20200101000000Z 20200201000000Z
issue wrongname "/CN=other.example" server_other
issue wildcard "/CN=wildcard.example.com" server_wildcard
issue cnonly "/CN=cn.example.org" server_cnonly
issue notyet "/CN=localhost" server_local 20990101000000Z 20990201000000Z
# RSA too, for what the intermediate signs.
key="-newkey rsa:2048 -nodes"
issue intermediate "/CN=Delvorin Test Intermediate" intermediate
key=$ec issuer=intermediate
issue chained "/CN=localhost" server_local
cat intermediate.pem >> chained.pem

openssl req -x509 $ec -keyout selfsigned.key -out selfsigned.pem -days 30 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null

# What a client must refuse however trusted the signer: short keys and outdated digests.
key="-newkey rsa:1024 -nodes" issuer=ca
issue weakrsa "/CN=localhost" server_local
key=$ec md=sha1
issue sha1 "/CN=localhost" server_local
md=md5
issue md5 "/CN=localhost" server_local
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa.param 2>/dev/null
key="-newkey dsa:dsa.param -nodes" md=sha256
issue dsaca "/CN=Delvorin Test DSA Intermediate" intermediate
key="-newkey rsa:2048 -nodes" issuer=dsaca
issue dsachain "/CN=localhost" server_local
cat dsaca.pem >> dsachain.pem
rm -f dsa.param
