#pragma once

#include <ostream>
#include <vector>

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Caixas.h"
#include "Fabrica.h"
#include "FonteEmMemoria.h"
#include "Unit1.h"

// Readable failure output for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Collects every box the window would show, for as long as it lives.
class CaixasVistas {
public:
    struct Vista {
        TipoCaixa tipo;
        QString titulo;
        QString texto;
    };
    CaixasVistas();
    ~CaixasVistas();
    CaixasVistas(const CaixasVistas&) = delete;
    CaixasVistas& operator=(const CaixasVistas&) = delete;

    const std::vector<Vista>& Todas() const { return vistas_; }
    QStringList Textos() const;
    QStringList Erros() const;
    QStringList Mensagens() const;
    // The confirmations asked (previews of a correction as their plain text), apart from the
    // boxes, and the answer given to the next ones.
    const QStringList& Confirmacoes() const { return confirmacoes_; }
    // The titles of the confirmation boxes asked ("Desfazer correção"), previews left out.
    const QStringList& TitulosDasConfirmacoes() const { return titulos_; }
    const std::vector<PreviaDaCorrecao>& Previas() const { return previas_; }
    void Responder(bool confirmar) { resposta_ = confirmar ? RespostaDaPrevia::Corrigir : RespostaDaPrevia::Cancelar; }
    // "Corrigir mesmo assim", then "Corrigir" in the preview of that choice.
    void ResponderMesmoAssim() { resposta_ = RespostaDaPrevia::CorrigirMesmoAssim; }
    // The button that filters again by the other rule.
    void ResponderMudarRegra() { resposta_ = RespostaDaPrevia::MudarRegra; }
    void Limpar() {
        vistas_.clear();
        confirmacoes_.clear();
        titulos_.clear();
        previas_.clear();
    }

private:
    std::vector<Vista> vistas_;
    QStringList confirmacoes_, titulos_;
    std::vector<PreviaDaCorrecao> previas_;
    RespostaDaPrevia resposta_ = RespostaDaPrevia::Corrigir;
    Caixa anterior_;
    Previa previaAnterior_;
};

// A window pointed at a test database of its own that holds the point-of-sale tables, printer
// "BE01" in its serial number field, every box it shows collected, "," as the decimal separator.
class JanelaComBanco : public ::testing::Test {
protected:
    void SetUp() override;

    BancoDeTeste banco;
    TForm1 j;
    CaixasVistas caixas;
};

// For as long as it lives, the windows' database is `fonte`: the main window's connection and those
// of their own read and write it alone, under the name of the fields' database.
class FonteNasJanelas {
public:
    explicit FonteNasJanelas(FonteEmMemoria& fonte);
    ~FonteNasJanelas();
    FonteNasJanelas(const FonteNasJanelas&) = delete;
    FonteNasJanelas& operator=(const FonteNasJanelas&) = delete;

private:
    Fabricacao anterior_;
};

// A window on the in-memory tables, printer "BE01" in its serial number field, every box it shows
// collected, "," as the decimal separator: for what the window does with what the rules give,
// which needs no server.
class JanelaEmMemoria : public ::testing::Test {
protected:
    void SetUp() override;

    FonteEmMemoria fonte;
    FonteNasJanelas naJanela{fonte};
    TForm1 j;
    CaixasVistas caixas;
};

// What "Filtrar" says when the serial number field is empty.
inline const QString kInformeONumero = QString::fromUtf8("Informe o número de fabricação do ECF.");

// What "Filtrar" says of a day without a reduction of a printer the database knows: `porque` where
// the database dates its documents, else what an undated one can tell.
QString SemReducao(const QString& serie, const QString& dia, const char* porque);
// The same for a day without any coupon of the printer: a closed store.
inline QString SemReducaoNemCupom(const QString& serie, const QString& dia) {
    return SemReducao(serie, dia, "nenhum cupom e nenhuma redução neste dia: loja fechada?");
}

// Points the window's connection fields at a test database.
void Conectar(TForm1& janela, const BancoDeTeste& banco);

// The five texts of a row of value fields, and of the difference labels.
QStringList TextosEcf(const TForm1& j);
QStringList TextosCalculados(const TForm1& j);
QStringList TextosDiferencas(const TForm1& j);
// The text colour of a field as a name: "verde", "amarelo", "vermelho", "cinza" (not a check of what
// the window names) or its #rrggbb.
QString Cor(const QLineEdit* campo);
QStringList Cores(const TForm1& j);

// A money amount as the server reads a decimal constant: "12.3400".
std::string Decimal(Currency c);
// A money amount from its cents, for tables of expected values.
constexpr Currency Centavos(long long c) { return Currency::FromCount(c * 100); }

// Rewrites a reduction's totals so that each of cancellations, discounts, surcharges and net
// sales differs from the window's computed totals by the amount given (reduction minus computed).
void DefinirDiferencas(BancoDeTeste& banco, const TForm1& j, int idReducao, Currency canc, Currency desc,
                       Currency acres, Currency liquido);
void DefinirDiferencas(FonteEmMemoria& fonte, const TForm1& j, int idReducao, Currency canc, Currency desc,
                       Currency acres, Currency liquido);
