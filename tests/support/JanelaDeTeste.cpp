/*
 * Prepares a main window for tests and turns what it shows into plain texts a test can compare.
 * One fixture points the window's fields at a database of its own; the other replaces the windows'
 * factories with in-memory ones, so the window works without a server. CaixasVistas replaces the
 * box and preview functions, records what they receive and answers in the user's place. Both
 * replacements reach beyond the object that makes them: its constructor keeps what was there and
 * its destructor puts it back, so nested ones must end in reverse order.
 */
#include "JanelaDeTeste.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "FabricaEmMemoria.h"
#include "Separador.h"
#include "TZConnection.h"
#include "TZQuery.h"

void JanelaComBanco::SetUp() {
    SetDecimalSeparator(',');
    banco.CriarTabelas();
    Conectar(j, banco);
    j.edtNumero->setText("BE01");
}

namespace {

// The main window's database on the in-memory tables; its connection and queries stay unconnected.
class BancoEmMemoria : public BancoDaJanela {
public:
    BancoEmMemoria(FonteEmMemoria& fonte, const DadosDeConexao& dados) : fabrica_(fonte, dados.destino) {}
    FabricaDeFontes& Fabrica() override { return fabrica_; }
    // Only the destination follows the new data; the rows stay those of the `fonte` given at
    // construction.
    void Configurar(const DadosDeConexao& dados) override { fabrica_.onde = dados.destino; }
    TZConnection& Conexao() override { return conexao_; }
    // Any number other than 1 or 2 gets the third query.
    TZQuery& Consulta(int numero) override { return numero == 1 ? q1_ : numero == 2 ? q2_ : q3_; }

private:
    FabricaEmMemoria fabrica_;
    TZConnection conexao_;
    TZQuery q1_{"ZQuery1", conexao_}, q2_{"ZQuery2", conexao_}, q3_{"ZQuery3", conexao_};
};

}  // namespace

// Both functions hold `fonte` by reference, so it must outlive this object and the databases made
// through it. JanelaEmMemoria ensures that by declaring `fonte` first, then this object, then the
// window.
FonteNasJanelas::FonteNasJanelas(FonteEmMemoria& fonte)
    : anterior_(TrocarFabricacao({[&fonte](const DadosDeConexao& dados, AoConectar) -> std::unique_ptr<BancoDaJanela> {
                                      return std::make_unique<BancoEmMemoria>(fonte, dados);
                                  },
                                  [&fonte](const DadosDeConexao& dados) -> std::shared_ptr<FabricaDeFontes> {
                                      return std::make_shared<FabricaEmMemoria>(fonte, dados.destino);
                                  }})) {}

FonteNasJanelas::~FonteNasJanelas() { TrocarFabricacao(std::move(anterior_)); }

void JanelaEmMemoria::SetUp() {
    SetDecimalSeparator(',');
    j.edtNumero->setText("BE01");
}

CaixasVistas::CaixasVistas() {
    // The function holds `this`, so the object must stay at one address while it is installed; the
    // class is not copyable.
    anterior_ = TrocarCaixa([this](TipoCaixa tipo, const QString& titulo, const QString& texto) {
        // Confirmations are kept out of `vistas_`, so Textos() does not return them. Any answer
        // except Cancelar counts as yes here.
        if (tipo == TipoCaixa::Confirmacao) {
            confirmacoes_ << texto;
            titulos_ << titulo;
            return resposta_ != RespostaDaPrevia::Cancelar;
        }
        vistas_.push_back({tipo, titulo, texto});
        return true;
    });
    // With CorrigirMesmoAssim set, a preview that has `forcar` gets that answer; the next one,
    // with `corrigir` but no `forcar`, gets Corrigir; one with neither is cancelled.
    previaAnterior_ = TrocarPrevia([this](const PreviaDaCorrecao& p) {
        confirmacoes_ << p.Texto();
        previas_.push_back(p);
        // A choice the preview does not offer is no answer: it cancels.
        if ((resposta_ == RespostaDaPrevia::Corrigir && !p.corrigir) ||
            (resposta_ == RespostaDaPrevia::CorrigirMesmoAssim && !p.forcar && !p.corrigir) ||
            (resposta_ == RespostaDaPrevia::MudarRegra && p.mudarRegra.isEmpty()))
            return RespostaDaPrevia::Cancelar;
        // The second preview of a choice on purpose is confirmed with its "Corrigir".
        if (resposta_ == RespostaDaPrevia::CorrigirMesmoAssim && !p.forcar) return RespostaDaPrevia::Corrigir;
        return resposta_;
    });
}

CaixasVistas::~CaixasVistas() {
    TrocarCaixa(std::move(anterior_));
    TrocarPrevia(std::move(previaAnterior_));
}

QStringList CaixasVistas::Textos() const {
    QStringList r;
    for (const Vista& v : vistas_) r << v.texto;
    return r;
}

QStringList CaixasVistas::Erros() const {
    QStringList r;
    for (const Vista& v : vistas_)
        if (v.tipo == TipoCaixa::Erro) r << v.texto;
    return r;
}

QStringList CaixasVistas::Mensagens() const {
    QStringList r;
    for (const Vista& v : vistas_)
        if (v.tipo == TipoCaixa::Mensagem) r << v.texto;
    return r;
}

// The three texts go in through one arg() call, so a "%1" inside a serial number would not be
// replaced in turn.
QString SemReducao(const QString& serie, const QString& dia, const char* porque) {
    return QString::fromUtf8("Nenhuma Redução Z do ECF %1 em %2: %3")
        .arg(serie, dia,
             EsquemaMinimo() ? QString::fromUtf8("nenhuma Redução Z neste dia; a base não guarda a data dos cupons, o "
                                                 "arquivo da impressora diz se a redução se perdeu.")
                             : QString::fromUtf8(porque));
}

void Conectar(TForm1& j, const BancoDeTeste& banco) {
    const ServidorDeTeste& s = Servidor();
    j.edtHostNameDestino->setText(QString::fromStdString(s.host));
    j.lbledtiPorta->setText(QString::number(s.porta));
    j.edtUsuarioDestino->setText(QString::fromStdString(s.usuario));
    j.edtSenhaDestino->setText(QString::fromStdString(s.senha));
    j.edtDBDestino->setText(QString::fromStdString(banco.Nome()));
}

QStringList TextosEcf(const TForm1& j) {
    return {j.edtVBECF->text(), j.edtCanECF->text(), j.edtDescECF->text(), j.edtAcresECF->text(),
            j.edtLiquidoECF->text()};
}

QStringList TextosCalculados(const TForm1& j) {
    return {j.edtVB->text(), j.edtCan->text(), j.edtDesc->text(), j.edtAcres->text(), j.edtLiquido->text()};
}

QStringList TextosDiferencas(const TForm1& j) {
    return {j.lVB->text(), j.lCanc->text(), j.lDesc->text(), j.lAcres->text(), j.lLiquido->text()};
}

// Reads the colour from the field's palette and needs an exact match: #8a6d00 is "amarelo", while
// #8a6d01 comes back as "#8a6d01", which shows the actual colour in a failed comparison.
QString Cor(const QLineEdit* campo) {
    const QColor c = campo->palette().color(QPalette::Text);
    if (c == QColor(0, 128, 0)) return "verde";
    if (c == QColor(0x8A, 0x6D, 0x00)) return "amarelo";
    if (c == QColor(0xC0, 0x00, 0x00)) return "vermelho";
    if (c == QColor(0x76, 0x76, 0x76)) return "cinza";
    return c.name();
}

QStringList Cores(const TForm1& j) {
    return {Cor(j.edtVB), Cor(j.edtCan), Cor(j.edtDesc), Cor(j.edtAcres), Cor(j.edtLiquido)};
}

// The first column with that title wins. A missing title fails the test without stopping it and
// gives an empty text. Headers up to the match, and the cell itself, must exist.
QString Celula(const QTableWidget* t, int linha, const char* titulo) {
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c)->text() == QString::fromUtf8(titulo)) return t->item(linha, c)->text();
    ADD_FAILURE() << "no column " << titulo;
    return {};
}

// Currency counts ten-thousandths: -12.34 has the count -123400, split into 12 and 3400, giving
// "-12.3400". The fraction is padded on the left, so 0.05 (count 500) gives "0.0500" and not
// "0.500".
std::string Decimal(Currency c) {
    const long long n = c.Count();
    // Negating as unsigned keeps the lowest long long defined; negating it as signed would
    // overflow.
    const unsigned long long m = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::string frac = std::to_string(m % 10000);
    frac.insert(0, 4 - frac.size(), '0');
    return (n < 0 ? "-" : "") + std::to_string(m / 10000) + "." + frac;
}

void DefinirDiferencas(BancoDeTeste& banco, const TForm1& j, int idReducao, Currency canc, Currency desc,
                       Currency acres, Currency liquido) {
    // Gross is rebuilt from net, cancellations and discounts, so that changing one leaves the net
    // alone. With computed net 100, cancellations 10 and discounts 5, `canc` = 1 gives a gross of
    // 100 + 11 + 5 = 116, and 116 - 11 - 5 is still 100. Surcharges take no part in this sum.
    const Currency c = j.Canc() + canc, d = j.Desc() + desc, a = j.Acres() + acres;
    const Currency bruto = j.Liquido() + liquido + c + d;
    const std::string id = std::to_string(idReducao);
    banco.Executar("DELETE FROM totalizadores WHERE idReducao = " + id +
                   "; INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (" + id + ", 'Can-T', " +
                   Decimal(c) + "), (" + id + ", 'DT', " + Decimal(d) + "), (" + id + ", 'AT', " + Decimal(a) +
                   "); UPDATE reducoes SET gt = gtInicial + " + Decimal(bruto) + " WHERE idReducao = " + id);
}

void DefinirDiferencas(FonteEmMemoria& fonte, const TForm1& j, int idReducao, Currency canc, Currency desc,
                       Currency acres, Currency liquido) {
    // Takes the net itself, where the server's version has to store a gross through `gt`.
    fonte.DefinirTotais(idReducao, j.Canc() + canc, j.Desc() + desc, j.Acres() + acres, j.Liquido() + liquido);
}
